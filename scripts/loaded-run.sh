#!/usr/bin/env bash
# A newcomer's first run on a busy machine: each console window against the
# simulator as ./scripts/run.sh starts it (9600 baud, 10 frames a second, the
# simulator's own pause, whole frames), beside stress-ng with one busy worker
# on every core, and the bare reader on a simulator of its own in the same
# minute. Then the same once byte by byte, to show what whole frames spare the
# strip. Prints the load it saw, what the simulator sent cleanly and what the
# console accepted, and the errors the console counted; ends with status 1
# when a whole-frame run counted any.
#
#   scripts/loaded-run.sh [seconds]       default 60 s a run
#
# SOAK_BUILD names the build folder (default build-soak, an optimised build
# without sanitizers).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

seconds=${1:-60}
command -v stress-ng >/dev/null || {
    echo "loaded-run: stress-ng is missing; ./scripts/setup.sh installs it" >&2
    exit 2
}
build=${SOAK_BUILD:-build-soak}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCOMPASS_SANITIZE=OFF \
    -DCOMPASS_BUILD_TESTS=OFF -DCOMPASS_WERROR=OFF >/dev/null
cmake --build "$build" -j "${SOAK_BUILD_JOBS:-4}" \
    --target compass-soak compass-sim compass-bare-reader >/dev/null
export COMPASS_SIM="$top/$build/sim/compass-sim"

# shellcheck source=scripts/window-runs.sh
. "$top/scripts/window-runs.sh"

stress_pid=
stop_stress() {
    if [ -n "$stress_pid" ]; then
        kill "$stress_pid" 2>/dev/null || true
        wait "$stress_pid" 2>/dev/null || true
        stress_pid=
    fi
}
trap 'stop_stress; rm -rf "$work"' EXIT

load() { cut -d' ' -f1-3 /proc/loadavg; }
share() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.4f", a / b; else print "-" }'; }

# run.sh's simulator: its defaults at 9600 baud (10 frames a second, a pause
# of 20 ms) and whole frames.
line=(--baud 9600 --fps 10 --pause 20)
cores=$(nproc)
machine="$cores cores, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)"
echo "Run on $(date -u '+%Y-%m-%d %H:%M UTC') at commit $(git rev-parse --short HEAD), $machine;"
echo "$seconds s a run beside stress-ng --cpu $cores, windows shown under ${display[0]:-offscreen Qt}:"
echo
echo "| console | pacing | load at start | load at end | sent | sent cleanly | accepted | errors | accepted share | bare's share |"
echo "|---|---|---|---|---:|---:|---:|---:|---:|---:|"
failed=0
for run in "25 frame" "20 frame" "25 byte"; do
    read -r console pace <<<"$run"
    stress-ng --cpu "$cores" --quiet &
    stress_pid=$!
    sleep 2 # the workers up before the window opens
    at_start=$(load)
    "${display[@]}" dbus-run-session -- "$build/soak/compass-soak" --console "$console" \
        --seconds "$seconds" "${line[@]}" --pace "$pace" >"$work/console" 2>&1 &
    window=$!
    "$build/bare_reader/compass-bare-reader" --console "$console" --seconds "$seconds" "${line[@]}" \
        --pace "$pace" >"$work/bare" 2>&1 &
    bare=$!
    wait "$window" "$bare" || true
    at_end=$(load)
    stop_stress
    report=$(grep '^row ' "$work/console" | tail -1 || true)
    floor=$(grep '^row ' "$work/bare" | tail -1 || true)
    if [ -z "$report" ] || [ -z "$floor" ]; then
        echo "| compass$console | $pace | $at_start | $at_end | (failed: $(tail -1 "$work/console"); $(tail -1 "$work/bare")) |"
        failed=1
        continue
    fi
    # row compassN sent clean accepted recorded errors cpu% wakeups peakMB lateMs
    read -r _ _ sent clean accepted _ errors _ <<<"$report"
    read -r _ _ _ bclean baccepted _ <<<"$floor"
    echo "| compass$console | $pace | $at_start | $at_end | $sent | $clean | $accepted | $errors |" \
        "$(share "$accepted" "$clean") | $(share "$baccepted" "$bclean") |"
    if [ "$pace" = frame ] && [ "$errors" != 0 ]; then
        failed=1
    fi
done
echo
echo "errors: reads the console took for no good frame (the strip's \"错误\"); accepted share:"
echo "frames accepted / frames the simulator sent cleanly; bare's share: the same for the"
echo "bare reader beside it; load: the 1, 5 and 15 minute load averages."
exit "$failed"
