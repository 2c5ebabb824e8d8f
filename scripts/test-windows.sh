#!/usr/bin/env bash
# Builds the programs for Windows (scripts/build-windows.sh) and runs their
# tests under Wine, with a Wine prefix of its own that goes at the end.
#
#   ./scripts/test-windows.sh                the tests of the libraries that
#                                            need no Qt or Qt Core alone (the
#                                            test command runs these), the
#                                            Windows serial port and
#                                            compass-log.exe against compass-sim
#   ./scripts/test-windows.sh --windows-gui  Qt for Windows too (built once
#                                            into the cache, about 70
#                                            processor-minutes), the widget
#                                            tests, and both consoles on a
#                                            virtual screen against compass-sim
#
# The serial tests link the simulator's pseudo-terminal as COM5 in the Wine
# prefix. They run in a private devpts namespace (unshare), so that no other
# job on the machine can take or reuse the terminal.
#
# COMPASS_WINDOWS_BUILD names the build folder (default build-windows),
# COMPASS_JOBS the parallel jobs (default 4).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

build_option=--qt-core
gui=0
case "${1:-}" in
"") ;;
--windows-gui)
    build_option=
    gui=1
    ;;
*)
    echo "usage: $0 [--windows-gui]" >&2
    exit 2
    ;;
esac

if [ -z "${COMPASS_PRIVATE_PTYS:-}" ]; then
    ./scripts/build-windows.sh $build_option
    # The simulator and compass-log, built for this machine: the module on
    # the line, and the recording the Windows build's is compared with.
    host=${COMPASS_HOST_BUILD:-build-windows-host}
    cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCOMPASS_BUILD_TESTS=OFF \
        -DCOMPASS_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$host" -j "${COMPASS_JOBS:-4}" --target compass-sim compass-log
    as_user=()
    [ "$(id -u)" -eq 0 ] || as_user=(--user --map-root-user)
    exec unshare "${as_user[@]}" --mount --propagation private \
        env COMPASS_PRIVATE_PTYS=1 COMPASS_SIM="$top/$host/sim/compass-sim" \
        COMPASS_HOST_LOG="$top/$host/logger/compass-log" "$0" "$@"
fi
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts /dev/pts
mount --bind /dev/pts/ptmx /dev/ptmx
build=${COMPASS_WINDOWS_BUILD:-build-windows}

work=$(mktemp -d)
export WINEPREFIX=$work/wine
mkdir "$WINEPREFIX"
# No questions (no Mono, no Gecko to download), no debugging chatter, and no
# window of Wine's own.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
# One server for every program of the run, so that each one starts fast; it
# ends with the prefix.
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
wineserver -p >/dev/null 2>&1
wineboot -i >/dev/null 2>&1
# The technicians' Windows has the ANSI code page 936. Wine takes it from
# the locale of the Unix side, whose file names must stay UTF-8: a Chinese
# locale in UTF-8, made here, as the machine may have none.
localedef -i zh_CN -f UTF-8 "$work/zh_CN.UTF-8" >/dev/null 2>&1 || true
chinese=(env LOCPATH="$work" LC_ALL=zh_CN.UTF-8)
status=0
"${chinese[@]}" ctest --test-dir "$build" --output-on-failure -j "${COMPASS_JOBS:-4}" --timeout 300 ||
    status=$?

# The Windows serial port against the simulator: every byte comes, in
# order; every frame it sent cleanly comes as one read, byte for byte.
check=$build/platform/serial/serial_line_check.exe
# The compiler's libraries and those of the prefixes the build was made
# with (Qt's), as the tests find them (cmake/CompassWarnings.cmake).
compiler_dlls=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
thread_dlls=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
WINEPATH="$compiler_dlls;$thread_dlls"
prefixes=$(sed -n 's/^COMPASS_WINDOWS_PREFIXES:[A-Z]*=//p' "$build/CMakeCache.txt")
IFS=';' read -r -a prefix_list <<<"$prefixes"
for prefix in "${prefix_list[@]}"; do
    [ -d "$prefix/bin" ] && WINEPATH="$WINEPATH;$prefix/bin"
done
export WINEPATH
port=5
# Wine makes its COM ports when it starts, from the registry: COM5 is the
# link the simulator makes in its ports folder, whichever terminal it leads to.
ports=$work/ports
link=$ports/com$port
mkdir "$ports"
wine reg add 'HKLM\Software\Wine\Ports' /v COM$port /d "$link" /f >/dev/null 2>&1
wineserver -k
wineserver -w
wineserver -p >/dev/null 2>&1
wineboot >/dev/null 2>&1
serial_case() {
    local baud=$1 pace=$2 name=$work/$1-$2
    "$COMPASS_SIM" --port $port --ports-folder "$ports" --baud "$baud" \
        --pace "$pace" --sent "$name.sent" 2>"$name.sim" &
    local sim=$!
    for _ in $(seq 100); do
        [ -e "$link" ] && break
        sleep 0.1
    done
    wine "$check" $port "$baud" >"$name.reads" 2>"$name.check" &
    local reader=$!
    # Forty frames (a hundred byte by byte, where a reader that takes a late
    # byte for a pause shows only now and then), then the simulator ends and
    # the port goes away.
    local frames=40
    [ "$pace" = frame ] || frames=100
    for _ in $(seq 1200); do
        [ "$(wc -l <"$name.sent" 2>/dev/null || echo 0)" -ge $frames ] && break
        sleep 0.1
    done
    kill -TERM $sim
    wait $sim || true
    wait $reader || true
    python3 - "$name" "$baud" "$pace" <<'PY'
import re, sys
name, baud, pace = sys.argv[1:]
frames = [line.split(" | ")[0].strip() for line in open(name + ".sent") if line.strip()]
reads = [line.strip() for line in open(name + ".reads") if line.strip()]
clean = int(re.search(r"sent cleanly: (\d+)", open(name + ".sim").read()).group(1))
matched, at, stray = 0, 0, []
for read in reads:
    found = next((k for k in range(at, len(frames)) if frames[k] == read), None)
    if found is None:
        stray.append(read)
        continue
    matched, at = matched + 1, found + 1
# Every byte comes, unchanged and in order. At the simulator's end the last
# frame of its log may be cut off, or one begun and not yet logged may have
# come in part.
sent, read = " ".join(frames), " ".join(reads)
whole = ((sent.startswith(read) and len(read) >= len(" ".join(frames[:-1]))) or
         (read.startswith(sent) and len(read) - len(sent) < len(frames[-1])))
print(f"{baud} baud, {pace} pacing: {len(frames)} frames sent, {clean} cleanly, "
      f"{matched} read byte for byte, {len(stray)} other reads, "
      f"{'every byte in order' if whole else 'bytes lost or changed'}")
# A frame written at once comes as one read. Where the simulator writes byte
# by byte, a loaded machine makes some of its writes late: such a frame is
# not sent cleanly, and may come in pieces or joined to the next. Yet as
# many frames come whole as it sent cleanly, less two for bytes that the
# terminal itself hands on late.
if (clean == 0 or not whole or (pace == "frame" and (matched < clean or stray)) or
        matched < clean - 2):
    print(open(name + ".check").read(), open(name + ".sim").read(), reads[:2], file=sys.stderr)
    sys.exit(1)
PY
}
for baud in 9600 38400; do
    for pace in byte frame; do
        serial_case $baud $pace || status=1
    done
done

# A port that is not there.
missing=$(wine "$check" 99 9600 | tr -d "\r" || true)
echo "COM99: $missing"
[ "$missing" = "failure: 串口不存在" ] || status=1

# A program's texts on a console window, which Wine makes for a program
# started on a terminal: the same as it writes into a pipe, in a console of
# code page 936 as on the technicians' PCs, with the same exit status, and
# beginning with the text given, so that a text lost on both ways shows.
# Spaces and line ends aside: the console wraps long lines and moves its
# cursor over blanks. With --detached the program is started as a console
# window starts a window program, with no console or standard handles of its
# own (testing/start_detached.cpp): its texts go to the console it came from.
start_detached=$build/testing/start_detached.exe
same_on_console() { # NAME TEXT [--detached] wine PROGRAM ARGUMENTS...
    local name=$work/console-$1 text=$2 launcher=() console_status=0 pipe_status=0
    shift 2
    if [ "$1" = --detached ]; then
        launcher=("$start_detached")
        shift
    fi
    "${chinese[@]}" python3 "$top/testing/on_console.py" "$1" "${launcher[@]}" "${@:2}" \
        >"$name.console" || console_status=$?
    "${chinese[@]}" "$@" >"$name.pipe" 2>&1 </dev/null || pipe_status=$?
    local shown piped
    shown=$(tr -d ' \t\r\n' <"$name.console")
    piped=$(tr -d ' \t\r\n' <"$name.pipe")
    if [ "$shown" != "$piped" ] || [ $console_status -ne $pipe_status ] ||
        [[ $piped != "$(tr -d ' \t' <<<"$text")"* ]]; then
        echo "on a console (status $console_status): $(cat "$name.console")" >&2
        echo "into a pipe (status $pipe_status): $(cat "$name.pipe")" >&2
        return 1
    fi
}
log_exe=$build/logger/compass-log.exe
# What the program's header asks of Windows: a window program (2) starts with
# no console window of its own, a console program (3) with one.
subsystem_is() { # NUMBER PROGRAM
    local subsystem
    subsystem=$(x86_64-w64-mingw32-objdump -p "$2" |
        sed -n 's/^Subsystem[[:space:]]*0*\([0-9a-f]*\).*/\1/p')
    echo "$(basename "$2"): subsystem $subsystem"
    [ "$subsystem" = "$1" ]
}
subsystem_is 3 "$log_exe" || status=1
same_on_console log-help "usage: compass-log [options]" wine "$log_exe" --help || status=1
same_on_console log-missing "compass-log: 串口不存在" wine "$log_exe" --port 99 -o 'C:\none.csv' ||
    status=1
echo "compass-log.exe --port 99 on a console: $(tr -d '\r\n' <"$work/console-log-missing.console")"
# Into a pipe the text stays UTF-8, as the Linux build writes it.
grep -q "^compass-log: 串口不存在: no such port: port 99 (COM99)" "$work/console-log-missing.pipe" ||
    status=1

# compass-log.exe on COM5 and the Linux build's compass-log on a port of its
# own, each fed by the simulator replaying one raw recording, so that both
# read the same frames: the rows are the same, row for row, but for the
# times they came at.
wait_for() {
    for _ in $(seq 100); do
        [ -e "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
# The simulator's line on port $1 (its link in the ports folder) for the
# command after it; the simulator ends with the command.
on_simulator() {
    local port=$1 name=$2
    shift 2
    "$COMPASS_SIM" --port "$port" --ports-folder "$ports" "${sim_line[@]}" 2>"$name.sim" &
    local sim=$!
    wait_for "$ports/com$port" || true
    local result=0
    "$@" 2>"$name.log" || result=$?
    kill -TERM $sim 2>/dev/null || true
    wait $sim || true
    return $result
}
log_case() {
    local name=$work/log frames=40
    local line=(--protocol 25 --baud 38400 --frames $frames --seconds 60)
    # The recording, from a simulator sending ten frames a second.
    sim_line=(--protocol 25 --baud 38400 --pace frame --fps 10)
    on_simulator 11 "$name.live" env COMPASS_PORTS="$ports" "$COMPASS_HOST_LOG" --port 11 \
        "${line[@]}" --raw "$name.raw" -o "$name.live.csv" || return 1
    sim_line=(--replay "$name.raw")
    on_simulator 12 "$name.linux" env COMPASS_PORTS="$ports" "$COMPASS_HOST_LOG" --port 12 \
        "${line[@]}" -o "$name.linux.csv" || return 1
    on_simulator $port "$name.windows" wine "$build/logger/compass-log.exe" --port $port \
        "${line[@]}" -o "$(winepath -w "$name.windows.csv")" || return 1
    python3 - "$name" <<'PY'
import csv, sys
name = sys.argv[1]
def rows(which):
    with open(f"{name}.{which}.csv", newline="") as f:
        return [{k: v for k, v in row.items() if k != "time"} for row in csv.DictReader(f)]
linux, windows = rows("linux"), rows("windows")
same = sum(1 for a, b in zip(linux, windows) if a == b)
print(f"compass-log.exe on COM5: {len(windows)} rows, the Linux build's {len(linux)}, "
      f"{same} the same row for row")
if not linux or linux != windows:
    for which in ("windows", "linux"):
        print(open(f"{name}.{which}.log").read(), file=sys.stderr)
    sys.exit(1)
PY
}
log_case || status=1

# The port going away and coming back: the simulator ends and a new one
# takes COM5 (its link leads to a new terminal); compass-log.exe, given the
# port as a device name, waits and opens the same name again.
lines_of() { wc -l <"$1" 2>/dev/null || echo 0; }
reconnect_case() {
    local name=$work/again frames=30
    sim_line=(--protocol 25 --baud 38400 --pace frame --fps 10)
    "$COMPASS_SIM" --port $port --ports-folder "$ports" "${sim_line[@]}" --sent "$name.sent1" \
        2>"$name.sim1" &
    local sim=$!
    wait_for "$ports/com$port" || return 1
    wine "$build/logger/compass-log.exe" --device COM$port --baud 38400 --reconnect \
        --frames $frames --seconds 120 -o "$(winepath -w "$name.csv")" 2>"$name.log" &
    local log=$!
    for _ in $(seq 600); do
        [ "$(lines_of "$name.sent1")" -ge 10 ] && break
        sleep 0.1
    done
    kill -TERM $sim
    wait $sim || true
    for _ in $(seq 300); do
        grep -q "the port went away" "$name.log" && break
        sleep 0.1
    done
    "$COMPASS_SIM" --port $port --ports-folder "$ports" "${sim_line[@]}" --sent "$name.sent2" \
        2>"$name.sim2" &
    sim=$!
    local result=0
    wait $log || result=$?
    kill -TERM $sim 2>/dev/null || true
    wait $sim || true
    local rows
    rows=$(($(lines_of "$name.csv") - 1))
    echo "compass-log.exe --device COM$port --reconnect: status $result, $rows rows," \
        "$(grep -o "the port was away [0-9]* times" "$name.log" || echo "no gap told")"
    if [ $result -ne 0 ] || [ $rows -ne $frames ] || ! grep -q "the port is back" "$name.log" ||
        ! grep -q "the port was away 1 times" "$name.log"; then
        cat "$name.log" >&2
        return 1
    fi
}
reconnect_case || status=1

# Both consoles under Wine with the windows platform on a virtual screen,
# and offscreen: the port opens on COM1 with a click, the readouts and the
# record file follow the simulator (testing/wine_console_run.sh). The
# pictures stay in $build/windows-gui, those of the zip's programs in
# $build/windows-gui/zip.
if [ $gui -eq 1 ]; then
    for console in 25 20; do
        subsystem_is 2 "$build/compass$console/compass$console.exe" || status=1
    done
    wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$ports/com1" /f >/dev/null 2>&1
    wineserver -k
    wineserver -w
    wineserver -p >/dev/null 2>&1
    wineboot >/dev/null 2>&1
    # The programs from the build, then from the zip as a technician gets
    # it: unpacked into a fresh prefix, with no library but its own.
    gui_runs() { # FOLDER OUT: FOLDER/compassNN.exe, or the build's when empty
        local console program
        for console in 25 20; do
            program=${1:-$build/compass$console}/compass$console.exe
            "${chinese[@]}" PORTS="$ports" WINDOW_CLICK="$build/testing/window_click.exe" \
                "$top/testing/on_virtual_screen.sh" "$top/testing/wine_console_run.sh" \
                "$console" "$program" "$2" || return 1
        done
    }
    gui_runs "" "$build/windows-gui" || status=1
    # And offscreen, the windows pressing their own buttons; offscreen Qt
    # on Windows reads its faces from one folder.
    for console in 25 20; do
        "${chinese[@]}" PORTS="$ports" WINEQT_QPA_FONTDIR=/usr/share/fonts/truetype/arphic \
            "$top/testing/wine_console_run.sh" --offscreen "$console" \
            "$build/testing/wine_console_offscreen.exe" "$build/windows-gui" || status=1
    done
    zip=$work/compass-windows.zip
    COMPASS_WINDOWS_BUILD=$build ./scripts/package-windows.sh "$zip" >/dev/null
    unzip -q "$zip" -d "$work/unpacked"
    (
        export WINEPREFIX=$work/wine-zip WINEPATH=
        mkdir "$WINEPREFIX"
        wineserver -p >/dev/null 2>&1
        wineboot -i >/dev/null 2>&1
        unpacked=$work/unpacked/compass
        version=$("${chinese[@]}" wine "$unpacked/compass25.exe" --version | tr -d '\r')
        echo "compass25.exe --version from the zip in a fresh prefix: $version"
        [[ $version == "compass25 "[0-9]* ]] || exit 1
        version_number=${version#compass25 }
        for program in compass25 compass20; do
            subsystem_is 2 "$unpacked/$program.exe" || exit 1
        done
        subsystem_is 3 "$unpacked/compass-log.exe" || exit 1
        for console in 25 20; do
            program=$unpacked/compass$console.exe
            for how in "" --detached; do
                same_on_console "$console--help$how" "Usage: compass$console" $how \
                    wine "$program" --help || exit 1
                same_on_console "$console--version$how" "compass$console $version_number" $how \
                    wine "$program" --version || exit 1
                same_on_console "$console-wrong$how" "compass$console: Unknown option 'wrong'." \
                    $how wine "$program" --wrong || exit 1
            done
            # Into a file as into a pipe.
            "${chinese[@]}" wine "$program" --version >"$work/version$console.txt"
            [ "$(tr -d '\r' <"$work/version$console.txt")" = "compass$console $version_number" ] ||
                exit 1
        done
        echo "compass25.exe and compass20.exe --help, --version and a wrong option on a" \
            "console, started from one or given one: as in a pipe"
        wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$ports/com1" /f >/dev/null 2>&1
        wineserver -k
        wineserver -w
        gui_runs "$unpacked" "$build/windows-gui/zip"
    ) || status=1
fi
exit $status
