#!/usr/bin/env bash
# Builds the programs for Windows (scripts/build-windows.sh) and runs their
# tests under Wine, with a Wine prefix of its own that goes at the end.
#
#   ./scripts/test-windows.sh                the tests of the libraries that
#                                            need no Qt (the test command
#                                            runs these)
#   ./scripts/test-windows.sh --windows-gui  Qt for Windows too (built once
#                                            into the cache, about 70
#                                            processor-minutes), the consoles,
#                                            the widget tests, and the Windows
#                                            serial port against compass-sim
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

build_option=--no-qt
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

if [ $gui -eq 1 ] && [ -z "${COMPASS_PRIVATE_PTYS:-}" ]; then
    ./scripts/build-windows.sh
    # The simulator, built for this machine.
    host=${COMPASS_HOST_BUILD:-build-windows-host}
    cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCOMPASS_BUILD_TESTS=OFF \
        -DCOMPASS_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$host" -j "${COMPASS_JOBS:-4}" --target compass-sim
    as_user=()
    [ "$(id -u)" -eq 0 ] || as_user=(--user --map-root-user)
    exec unshare "${as_user[@]}" --mount --propagation private \
        env COMPASS_PRIVATE_PTYS=1 COMPASS_SIM="$top/$host/sim/compass-sim" "$0" "$@"
fi
if [ -n "${COMPASS_PRIVATE_PTYS:-}" ]; then
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts /dev/pts
    mount --bind /dev/pts/ptmx /dev/ptmx
else
    ./scripts/build-windows.sh $build_option
fi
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
status=0
ctest --test-dir "$build" --output-on-failure -j "${COMPASS_JOBS:-4}" --timeout 300 || status=$?
[ $gui -eq 1 ] || exit $status

# The Windows serial port against the simulator: every frame it sent
# cleanly comes as one read, byte for byte, in order.
check=$build/platform/serial/serial_line_check.exe
# The compiler's and Qt's libraries, as the tests find them (cmake/CompassWarnings.cmake).
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/^[0-9]*://; s/[+~-].*//')
compiler_dlls=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
thread_dlls=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
export WINEPATH="$compiler_dlls;$thread_dlls;${COMPASS_WINDOWS_CACHE:-$HOME/.cache/compass-windows}/qt-$qt_version/bin"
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
    # Forty frames, then the simulator ends and the port goes away.
    for _ in $(seq 600); do
        [ "$(wc -l <"$name.sent" 2>/dev/null || echo 0)" -ge 40 ] && break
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
print(f"{baud} baud, {pace} pacing: {len(frames)} frames sent, {clean} cleanly, "
      f"{matched} read byte for byte, {len(stray)} other reads")
# A frame sent with a gap inside may come as two reads; none else may.
if clean == 0 or matched < clean or len(stray) > 2 * (len(frames) - matched):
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
exit $status
