#!/usr/bin/env bash
# Everything the programs ask of the operating system goes through platform/,
# which has one implementation for POSIX systems and one for Windows. This
# lists every source outside the folders below that includes a POSIX or
# Windows header or calls a system function by its global name, and fails
# when there is one.
#
# Allowed besides platform/: what runs on Linux only and is never built for
# Windows: the simulator, the test harness (but for its clicker into Windows
# programs under Wine, a Windows test tool) and the tests that drive
# processes and pseudo-terminals, the bare reader (the floor), the soak and the
# benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."

allowed='^(platform|sim|testing|faults|soak|bare_reader|fuzz)/|/tests/|/bench/'

headers='unistd|fcntl|termios|pwd|grp|poll|iconv|dirent|dlfcn|pthread|signal|spawn|pty|utmp'
headers="$headers|sys/[a-z_]+|linux/[a-z_]+|asm/[a-z_]+|arpa/[a-z_]+|netinet/[a-z_]+"
headers="$headers|windows|winbase|winnt|winreg|winsock2|ws2tcpip|io|direct|process|conio|shlobj|setupapi|knownfolders"
include_pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*<($headers)\\.h>"

# System functions called by their global name, as this code base calls
# them, and the ones only POSIX or Windows has, however they are called.
global_call='::[a-z_][a-z0-9_]*[[:space:]]*\('
only_system='\b(localtime_r|gmtime_r|getpwuid_r|getpwnam_r|iconv_open|iconv|pthread_sigmask|sigemptyset|sigaddset|tcgetattr|tcsetattr|cfsetispeed|cfsetospeed|cfmakeraw|posix_openpt|localtime_s|CreateFile[AW]?|ReadFile|WriteFile|CloseHandle|DeviceIoControl|SetCommState|GetCommState|SetCommTimeouts|WaitForSingleObject|WaitForMultipleObjects|MultiByteToWideChar|WideCharToMultiByte|SetConsoleCtrlHandler|LockFileEx|MoveFileExW?|GetFileInformationByHandle|RegOpenKeyExW?|GetStdHandle|GetConsoleMode|SetConsoleMode|WriteConsole[AW]?)[[:space:]]*\('

found=0
while IFS= read -r -d '' file; do
    if [[ "$file" =~ $allowed ]]; then
        continue
    fi
    # A call's name right after :: that is a member of a class or namespace
    # of this code base (Foo::bar() defined or called) is not a system call:
    # only a bare leading :: counts.
    hits=$(grep -nE "$include_pattern|(^|[^A-Za-z0-9_>:])$global_call|$only_system" "$file" |
        grep -vE '^[0-9]+:[[:space:]]*//' || true)
    if [ -n "$hits" ]; then
        found=1
        while IFS= read -r line; do
            echo "$file:$line"
        done <<<"$hits"
    fi
done < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h' '*.hpp' '*.cc')

if [ $found -ne 0 ]; then
    echo "check-platform-calls: the system calls above belong in platform/" >&2
    exit 1
fi
