#!/usr/bin/env bash
# Installs what the programs need, builds them and starts compass25 with a
# simulated compass module linked as port 1, so that a click of "打开串口"
# shows live data.
#
#   ./scripts/run.sh              compass25 and compass-sim on port 1
#   ./scripts/run.sh --alone      compass25 alone, for a real module
#   ./scripts/run.sh --compass20  compass20 and compass-sim --protocol 20
#
# Options after "--" go to the simulator, e.g. ./scripts/run.sh -- --baud 38400
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

mode=compass25
case "${1:-}" in
--alone) mode=alone; shift ;;
--compass20) mode=compass20; shift ;;
-h | --help)
    sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
esac
if [ "${1:-}" = "--" ]; then
    shift
fi
sim_options=("$@")

./scripts/setup.sh

# Warnings are errors here as in every build (said outright, so a folder
# configured otherwise before is set right).
build=${COMPASS_RUN_BUILD:-build-run}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOMPASS_WERROR=ON \
    -DCOMPASS_BUILD_TESTS=OFF -DCOMPASS_BUILD_BENCHMARKS=OFF >/dev/null
case "$mode" in
compass25) targets=(compass25 compass-sim) ;;
alone) targets=(compass25) ;;
compass20) targets=(compass20 compass-sim) ;;
esac
cmake --build "$build" -j "${COMPASS_JOBS:-$(nproc)}" --target "${targets[@]}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display; start it from a desktop session (or under xvfb-run)" >&2
fi

program="$build/compass25/compass25"
protocol=25
if [ "$mode" = compass20 ]; then
    program="$build/compass20/compass20"
    protocol=20
fi

if [ "$mode" = alone ]; then
    exec "$program"
fi

ports=${COMPASS_PORTS:-$HOME/.config/compass/ports}
"$build/sim/compass-sim" --protocol "$protocol" --port 1 "${sim_options[@]}" &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT

# The simulator links its line as com1 once it is up.
for _ in $(seq 50); do
    if [ -e "$ports/com1" ]; then
        break
    fi
    if ! kill -0 "$sim" 2>/dev/null; then
        echo "run: compass-sim did not start" >&2
        exit 1
    fi
    sleep 0.1
done

"$program"
