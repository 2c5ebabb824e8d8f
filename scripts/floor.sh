#!/usr/bin/env bash
# Both consoles beside the floor, in the same minute: each console window in
# compass-soak (shown under Xvfb when it is there) and compass-bare-reader
# (poll() and the settle rule alone), each on its own compass-sim with the
# same line, all four at once; then both consoles idle with the port open.
# Prints the ratios of CPU and wakeups to the bare reader's and each
# program's accepted share (frames accepted / frames sent cleanly), with the
# load average at the start of every run. Absolute figures drift from hour
# to hour on a shared machine; the ratio to the floor measured beside them
# does much less.
#
#   scripts/floor.sh [seconds] [runs] [baud] [pause ms]
#       default: 60 s, 3 runs, 38400 baud, 5 ms pause after every frame
#
# SOAK_BUILD names the build folder (default build-soak, an optimised build
# without sanitizers); SOAK_PROGRAM runs another compass-soak in place of
# that build's (an older commit's, to compare); SOAK_OPTIONS are added to every
# compass-soak (--mitshm: repaints through X shared memory).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

seconds=${1:-60}
runs=${2:-3}
baud=${3:-38400}
pause=${4:-5}

build=${SOAK_BUILD:-build-soak}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCOMPASS_SANITIZE=OFF \
    -DCOMPASS_BUILD_TESTS=OFF -DCOMPASS_WERROR=OFF >/dev/null
cmake --build "$build" -j "${SOAK_BUILD_JOBS:-4}" \
    --target compass-soak compass-sim compass-bare-reader >/dev/null
soak=${SOAK_PROGRAM:-$build/soak/compass-soak}
bare=$build/bare_reader/compass-bare-reader
export COMPASS_SIM="$top/$build/sim/compass-sim"

# shellcheck source=scripts/window-runs.sh
. "$top/scripts/window-runs.sh"

load() { cut -d' ' -f1-3 /proc/loadavg; }

# field <report> <n>: the n-th field of the report's row line: 1 the program,
# 2 sent, 3 sent cleanly, 4 accepted, 5 recorded, 6 errors, 7 CPU %, 8 wakeups/s.
field() {
    grep '^row ' "$1" | tail -1 | awk -v n="$(($2 + 1))" '{ print $n }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
share() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.4f", a / b; else print "-" }'; }

machine="$(nproc) cores, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)"
echo "Run on $(date -u '+%Y-%m-%d %H:%M UTC') at commit $(git rev-parse --short HEAD), $machine;"
echo "$seconds s a run at $baud baud with a $pause ms pause, byte by byte, windows shown under ${display[0]:-offscreen Qt}${SOAK_OPTIONS:+, compass-soak $SOAK_OPTIONS}:"
echo
echo "| run | load at start | console | CPU × bare | wakeups × bare | accepted share | bare's share | console CPU % | wakeups/s | bare CPU % | bare wakeups/s | sent cleanly | accepted | recorded |"
echo "|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for run in $(seq 1 "$runs"); do
    at_start=$(load)
    line=(--seconds "$seconds" --baud "$baud" --pause "$pause")
    for c in 25 20; do
        # shellcheck disable=SC2086 # the options are words
        "${display[@]}" dbus-run-session -- "$soak" --console "$c" "${line[@]}" ${SOAK_OPTIONS:-} \
            >"$work/console.$c" 2>&1 &
        "$bare" --console "$c" "${line[@]}" >"$work/bare.$c" 2>&1 &
    done
    wait || true
    for c in 25 20; do
        console="$work/console.$c" floor="$work/bare.$c"
        if ! grep -q '^row ' "$console" || ! grep -q '^row ' "$floor"; then
            echo "| $run | $at_start | compass$c | (failed: $(tail -1 "$console"); $(tail -1 "$floor")) |"
            continue
        fi
        cpu=$(field "$console" 7) wake=$(field "$console" 8)
        bcpu=$(field "$floor" 7) bwake=$(field "$floor" 8)
        echo "| $run | $at_start | compass$c | $(ratio "$cpu" "$bcpu") | $(ratio "$wake" "$bwake") |" \
            "$(share "$(field "$console" 4)" "$(field "$console" 3)") |" \
            "$(share "$(field "$floor" 4)" "$(field "$floor" 3)") | $cpu | $wake | $bcpu | $bwake |" \
            "$(field "$console" 3) | $(field "$console" 4) | $(field "$console" 5) |"
    done
done
echo
echo "By thread in the last run (CPU in the system's clock ticks, so a thread's share is coarse):"
for c in 25 20; do
    grep '^thread' "$work/console.$c" | sed "s/^thread */compass$c: /"
done

echo
echo "| idle, port open | load at start | console | CPU % of one core | wakeups/s |"
echo "|---|---|---|---:|---:|"
at_start=$(load)
for c in 25 20; do
    # shellcheck disable=SC2086
    "${display[@]}" dbus-run-session -- "$soak" --console "$c" --seconds "$seconds" \
        --idle open ${SOAK_OPTIONS:-} >"$work/idle.$c" 2>&1 &
done
wait || true
for c in 25 20; do
    echo "| | $at_start | compass$c | $(field "$work/idle.$c" 7) | $(field "$work/idle.$c" 8) |"
done
echo
echo "accepted share: frames accepted / frames sent cleanly (the simulator's count); load:"
echo "the 1, 5 and 15 minute load averages at the start of the run."
