#!/usr/bin/env bash
# A view open against closed, beside the floor, in the same minute: for each
# console, compass-soak with the view open, compass-soak with it closed and
# compass-bare-reader, each on its own compass-sim with the same line, all
# at once. Prints each one's CPU, the difference open minus closed as a
# ratio to the bare reader, and the memory.
#
#   scripts/views-bench.sh [seconds] [runs] [view option]
#       default: 60 s, 3 runs, --traffic-view (or --device-list,
#       --trend-view, --calibration-view; or
#       --strip-hidden, whose "open" run never draws the health strip, so
#       that open minus closed is what drawing the strip costs, negative)
#       the line: 38400 baud, a 5 ms pause after every frame, byte by byte
#       (about 85 frames a second for compass25)
#
# SOAK_BUILD names the build folder (default build-soak, as scripts/floor.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

seconds=${1:-60}
runs=${2:-3}
view=${3:---traffic-view}

build=${SOAK_BUILD:-build-soak}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCOMPASS_SANITIZE=OFF \
    -DCOMPASS_BUILD_TESTS=OFF -DCOMPASS_WERROR=OFF >/dev/null
cmake --build "$build" -j "${SOAK_BUILD_JOBS:-4}" \
    --target compass-soak compass-sim compass-bare-reader >/dev/null
soak=$build/soak/compass-soak
bare=$build/bare_reader/compass-bare-reader
export COMPASS_SIM="$top/$build/sim/compass-sim"

# shellcheck source=scripts/window-runs.sh
. "$top/scripts/window-runs.sh"

# field <report> <n>: the n-th field of the report's row line: 1 the program,
# 2 sent, 3 sent cleanly, 4 accepted, 5 recorded, 6 errors, 7 CPU %, 8 wakeups/s, 9 peak MB.
field() {
    grep '^row ' "$1" | tail -1 | awk -v n="$(($2 + 1))" '{ print $n }'
}

echo "Run on $(date -u '+%Y-%m-%d %H:%M UTC') at commit $(git rev-parse --short HEAD), $(nproc) cores;"
echo "$seconds s a run at 38400 baud with a 5 ms pause, byte by byte, windows under ${display[0]:-offscreen Qt}, $view:"
echo
echo "| run | load at start | console | (open − closed) × bare | open CPU % | closed CPU % | bare CPU % | accepted open | accepted closed | peak MB open | peak MB closed |"
echo "|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|"
for run in $(seq 1 "$runs"); do
    at_start=$(cut -d' ' -f1-3 /proc/loadavg)
    line=(--seconds "$seconds" --baud 38400 --pause 5)
    for c in 25 20; do
        "${display[@]}" dbus-run-session -- "$soak" --console "$c" "${line[@]}" "$view" \
            >"$work/open.$c" 2>&1 &
        "${display[@]}" dbus-run-session -- "$soak" --console "$c" "${line[@]}" \
            >"$work/closed.$c" 2>&1 &
        "$bare" --console "$c" "${line[@]}" >"$work/bare.$c" 2>&1 &
    done
    wait || true
    for c in 25 20; do
        if ! grep -q '^row ' "$work/open.$c" || ! grep -q '^row ' "$work/closed.$c" ||
            ! grep -q '^row ' "$work/bare.$c"; then
            echo "| $run | $at_start | compass$c | (failed: $(tail -1 "$work/open.$c"); $(tail -1 "$work/closed.$c"); $(tail -1 "$work/bare.$c")) |"
            continue
        fi
        open=$(field "$work/open.$c" 7) closed=$(field "$work/closed.$c" 7) floor=$(field "$work/bare.$c" 7)
        ratio=$(awk -v o="$open" -v c="$closed" -v b="$floor" \
            'BEGIN { if (b > 0) printf "%.2f", (o - c) / b; else print "-" }')
        echo "| $run | $at_start | compass$c | $ratio | $open | $closed | $floor |" \
            "$(field "$work/open.$c" 4) | $(field "$work/closed.$c" 4) |" \
            "$(field "$work/open.$c" 9) | $(field "$work/closed.$c" 9) |"
    done
done
