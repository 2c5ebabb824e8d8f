#!/usr/bin/env bash
# Installs what the programs need, builds them and starts compass25 with a
# simulated compass module linked as port 1, so that a click of "打开串口"
# shows live data.
#
#   ./scripts/run.sh              compass25 and compass-sim on port 1
#   ./scripts/run.sh --alone      compass25 alone, for a real module
#   ./scripts/run.sh --compass20  compass20 and compass-sim --protocol 20
#   ./scripts/run.sh --compass20 --alone   compass20 alone
#   ./scripts/run.sh --factory    compass25 in factory mode (COMPASS_FACTORY=1)
#   ./scripts/run.sh --dry-run    says what it would start, and does nothing
#
# The options combine in any order. Options after "--" go to the simulator,
# e.g. ./scripts/run.sh -- --baud 38400. The simulator writes each frame in
# one go (--pace frame), as a module's UART does; -- --pace byte paces it
# byte by byte, which a busy machine makes late and cuts frames apart.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

usage() {
    sed -n '2,/^set /p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
}

console=compass25
alone=false
dry_run=false
factory=false
sim_options=()
while [ $# -gt 0 ]; do
    case "$1" in
    --alone) alone=true ;;
    --compass20) console=compass20 ;;
    --dry-run) dry_run=true ;;
    --factory) factory=true ;;
    -h | --help)
        usage
        exit 0
        ;;
    --)
        shift
        sim_options=("$@")
        break
        ;;
    *)
        echo "run: unknown option '$1'; options for the simulator go after --" >&2
        echo "run: the options: $0 --help" >&2
        exit 2
        ;;
    esac
    shift
done
if [ "$alone" = true ] && [ ${#sim_options[@]} -gt 0 ]; then
    echo "run: --alone starts no simulator for the options after --" >&2
    exit 2
fi
if [ "$factory" = true ] && [ "$console" != compass25 ]; then
    echo "run: --factory is compass25's factory mode; compass20 has none" >&2
    exit 2
fi
if [ "$factory" = true ]; then
    export COMPASS_FACTORY=1
fi
protocol=${console#compass}
# Whole frames, each in one write at the line's rate: byte by byte, a
# simulator that the machine's other work holds up sends frames late and cut
# apart, which a real module's UART never does. Later options win, so
# "-- --pace byte" still has it byte by byte.
sim_command=(--protocol "$protocol" --port 1 --pace frame "${sim_options[@]}")
if [ "$dry_run" = true ]; then
    echo "run: would start $console${COMPASS_FACTORY:+ with COMPASS_FACTORY=$COMPASS_FACTORY}"
    if [ "$alone" = false ]; then
        echo "run: would start compass-sim ${sim_command[*]}"
    fi
    exit 0
fi

./scripts/setup.sh run

# What `cmake --install` puts in place is built, warnings shown but not
# fatal: a new compiler's false warning must not keep the programs from a user.
build=${COMPASS_RUN_BUILD:-build-run}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOMPASS_WERROR=OFF \
    -DCOMPASS_BUILD_TESTS=OFF -DCOMPASS_BUILD_BENCHMARKS=OFF >/dev/null
jobs=$(nproc)
# Everything, not a list of programs that a new one would outgrow.
cmake --build "$build" -j "${COMPASS_JOBS:-$((jobs > 6 ? 6 : jobs))}"

# Built first, so that `cmake --install` works after this on a machine
# without a screen too.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: the programs are built in $build; no display found to start them." >&2
    echo "Start it from a desktop session, or on a machine without one under a" >&2
    echo "virtual screen: xvfb-run -a ./scripts/run.sh" >&2
    exit 1
fi

program="$build/$console/$console"

if [ "$alone" = true ]; then
    exec "$program"
fi

# One console at a time works in a drive-C folder. When one already runs
# there, a second simulator would take port 1 from under it.
root=${COMPASS_ROOT:-$HOME/compass}
lock="$root/.compass.lock"
if [ -e "$lock" ] && ! flock -n "$lock" true 2>/dev/null; then
    holder=$(head -c 200 "$lock" | head -n 1 || true)
    echo "run: ${holder:-another console} already works in $root;" >&2
    echo "set COMPASS_ROOT to a folder of its own to run another one beside it" >&2
    exit 1
fi

ports=${COMPASS_PORTS:-$HOME/.config/compass/ports}
"$build/sim/compass-sim" "${sim_command[@]}" &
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
