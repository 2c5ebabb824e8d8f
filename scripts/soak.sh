#!/usr/bin/env bash
# Soak and performance runs of both consoles against compass-sim, each window
# in compass-soak (the real window, port, line reader and record files, in
# one process whose CPU time, wakeups and memory it measures).
#
#   scripts/soak.sh [seconds] [compass-soak options]
#       both consoles at once, by default for 1800 s at 38400 baud with a 5 ms
#       pause after every frame, byte by byte; one row per console
#   scripts/soak.sh --table [seconds]
#       the performance table of the README: 38400 baud with a 5 ms pause,
#       9600 with 6 ms and 1200 with 40 ms (the highest rates whose pause
#       outlasts the quiet interval well), each on a quiet machine, with one
#       busy process per core and with the window thread held up 50 ms a
#       second; then both consoles idle, port open and port closed, and on a
#       line that floods bytes without a pause (default 60 s a run)
#
# The windows are shown under Xvfb when it is there (offscreen otherwise).
# SOAK_BUILD names the build folder (default build-soak, an optimised build
# without sanitizers).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

table=false
if [ "${1:-}" = "--table" ]; then
    table=true
    shift
fi
seconds=${1:-$($table && echo 60 || echo 1800)}
shift || true

build=${SOAK_BUILD:-build-soak}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCOMPASS_SANITIZE=OFF \
    -DCOMPASS_BUILD_TESTS=OFF -DCOMPASS_WERROR=OFF >/dev/null
cmake --build "$build" -j "${SOAK_BUILD_JOBS:-4}" --target compass-soak compass-sim >/dev/null

# shellcheck source=scripts/window-runs.sh
. "$top/scripts/window-runs.sh"

# pair <name> <options for both> -- <options for compass25 only>: both
# consoles at once; each one's report goes to $work/<name>.<console>.
pair() {
    local name=$1
    shift
    local common=() only25=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        common+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    only25=("$@")
    "${display[@]}" dbus-run-session -- "$build/soak/compass-soak" --console 25 \
        --seconds "$seconds" "${common[@]}" "${only25[@]}" >"$work/$name.25" 2>&1 &
    local first=$!
    "${display[@]}" dbus-run-session -- "$build/soak/compass-soak" --console 20 \
        --seconds "$seconds" "${common[@]}" >"$work/$name.20" 2>&1 &
    local second=$!
    wait "$first" "$second" || true
}

# row <name> <console> <label>: a table row from a report's last line.
row() {
    local report="$work/$1.$2"
    local line
    line=$(grep '^row ' "$report" | tail -1 || true)
    if [ -z "$line" ]; then
        echo "| compass$2 | $3 | (failed: $(tail -1 "$report")) |"
        return
    fi
    # row compassN sent clean accepted recorded errors cpu% wakeups peakMB lateMs
    read -r _ console sent clean accepted recorded errors cpu wakeups peak late <<<"$line"
    echo "| $console | $3 | $sent | $clean | $accepted | $recorded | $errors | $cpu | $wakeups | $peak | $late |"
}

if ! $table; then
    pair soak "$@"
    for c in 25 20; do
        cat "$work/soak.$c"
        echo
    done
    exit 0
fi

machine="$(nproc) cores, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)"
echo "Run on $(date -u '+%Y-%m-%d %H:%M UTC') at commit $(git rev-parse --short HEAD), $machine,"
echo "$seconds s a run, both consoles at once, windows shown under ${display[0]:-offscreen Qt}:"
echo
echo "| console | run | sent | sent cleanly | accepted | recorded | errors | CPU % of one core | wakeups/s | peak MB | window late ms |"
echo "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for line in "38400 5" "9600 6" "1200 40"; do
    read -r baud pause <<<"$line"
    rate=(--baud "$baud" --pause "$pause")
    pair quiet "${rate[@]}"
    pair load "${rate[@]}" -- --load
    pair held "${rate[@]}" --held-up
    for c in 25 20; do
        row quiet "$c" "$baud baud, $pause ms pause"
        row load "$c" "$baud baud, $pause ms pause, one busy process per core"
        row held "$c" "$baud baud, $pause ms pause, window thread held up"
    done
done
pair idle --idle open
pair closed --idle closed
pair flood --flood
for c in 25 20; do
    row idle "$c" "idle, port open"
    row closed "$c" "idle, port closed"
    row flood "$c" "a line that floods bytes without a pause"
done
echo
echo "errors: reads that were no good frame (compass25 shows them, compass20 drops them);"
echo "window late: the most a 1 s timer of the window thread came late; the flood rows'"
echo "CPU and wakeups include the thread that floods the line."
