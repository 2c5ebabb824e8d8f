#!/usr/bin/env bash
# The soak: compass25 and compass20 at once, each against its own compass-sim
# at 38400 baud and the highest frame rate the settle rule follows safely (a
# pause of SOAK_PAUSE_MS, default 5, after every frame), with recording on, for
# a while. Prints frames sent, taken and written, the
# console's CPU time and its memory at the start and the end.
#
#   scripts/soak.sh [seconds]      (default SOAK_SECONDS, else 1800)
#
# Each console is the real window (Form1 with its SerialPort and files) in the
# small driver of faults/, which clicks its buttons as a technician would and
# counts the reads its intake takes; it runs offscreen. SOAK_BUILD names the
# build folder (default build-soak, an optimised build without sanitizers).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

seconds=${1:-${SOAK_SECONDS:-1800}}
build=${SOAK_BUILD:-build-soak}
warmup=$((seconds < 60 ? seconds / 4 : 15))

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOMPASS_SANITIZE=OFF \
    -DCOMPASS_BUILD_BENCHMARKS=OFF -DCOMPASS_WERROR=OFF >/dev/null
cmake --build "$build" -j "${SOAK_BUILD_JOBS:-4}" --target fault_console25 fault_console20 compass-sim

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do
        kill "$p" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
tick=$(getconf CLK_TCK)

cpu_seconds() { # utime + stime of a process
    awk -v t="$tick" '{ printf "%.1f", ($14 + $15) / t }' "/proc/$1/stat"
}
rss_mb() { # resident memory
    awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"
}

# start <program>: a simulator and a console in a folder of their own.
start() {
    local p=$1 dir="$work/$1"
    mkdir -p "$dir/C" "$dir/ports" "$dir/runtime"
    chmod 700 "$dir/runtime"
    # Asked for more than fits, the simulator sends as many as the line carries.
    COMPASS_PORTS="$dir/ports" "$build/sim/compass-sim" --protocol "$p" --port 1 --baud 38400 \
        --pause "${SOAK_PAUSE_MS:-5}" --fps 1000 >"$dir/sim.out" 2>"$dir/sim.err" &
    echo $! >"$dir/sim.pid"
    pids+=($!)
    for _ in $(seq 100); do
        [ -e "$dir/ports/com1" ] && break
        sleep 0.1
    done
    mkfifo "$dir/in"
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$dir/runtime" COMPASS_ROOT="$dir/C" \
        COMPASS_PORTS="$dir/ports" "$build/faults/fault_console$p" --quiet \
        <"$dir/in" >"$dir/console.out" 2>"$dir/console.err" &
    echo $! >"$dir/console.pid"
    pids+=($!)
    exec {fd}>"$dir/in"
    echo "$fd" >"$dir/fd"
    for _ in $(seq 300); do
        grep -q '^ready' "$dir/console.out" && break
        sleep 0.1
    done
    {
        echo "combo Combo1 38400"
        [ "$p" = 25 ] && echo "click JL_SJ"
        echo "click Command25"
    } >&"$fd"
}

# ask <program> <command> <answer prefix>: the console's answer.
ask() {
    local dir="$work/$1" fd
    fd=$(cat "$dir/fd")
    local before
    before=$(wc -l <"$dir/console.out")
    echo "$2" >&"$fd"
    for _ in $(seq 100); do
        if tail -n +"$((before + 1))" "$dir/console.out" | grep -q "^$3"; then
            tail -n +"$((before + 1))" "$dir/console.out" | grep -m1 "^$3" | cut -d' ' -f2-
            return
        fi
        sleep 0.1
    done
    echo "?"
}

start 25
start 20
sleep "$warmup"
declare -A cpu0 mem0 peak
for p in 25 20; do
    pid=$(cat "$work/$p/console.pid")
    cpu0[$p]=$(cpu_seconds "$pid")
    mem0[$p]=$(rss_mb "$pid")
    peak[$p]=${mem0[$p]}
done
# The kernel's own peak (VmHWM) is kept lazily and can miss a past high, so
# the peak is sampled.
left=$((seconds - warmup))
while [ "$left" -gt 0 ]; do
    step=$((left < 10 ? left : 10))
    sleep "$step"
    left=$((left - step))
    for p in 25 20; do
        now=$(rss_mb "$(cat "$work/$p/console.pid")")
        peak[$p]=$(awk -v a="${peak[$p]}" -v b="$now" 'BEGIN { print (b > a ? b : a) }')
    done
done

row='%-10s %8s %9s %9s %9s %9s %7s %7s %7s %7s %7s %7s %7s %7s\n'
printf "$row" program seconds rate sent taken written short long "bad" "CPU s" "CPU %" "MB at" "MB at" "peak"
printf "$row" "" "" "" "" "" "" reads reads sum "" "" start end MB
for p in 25 20; do
    dir="$work/$p"
    pid=$(cat "$dir/console.pid")
    cpu1=$(cpu_seconds "$pid")
    mem1=$(rss_mb "$pid")
    # The line goes quiet before anything is counted.
    kill -INT "$(cat "$dir/sim.pid")"
    wait "$(cat "$dir/sim.pid")" 2>/dev/null || true
    sleep 1
    read -r frames wrong bad bytes short long <<<"$(ask "$p" counts "counts ")"
    sent=$(grep -oE '[0-9]+ frames? sent' "$dir/sim.err" | grep -oE '^[0-9]+' | tail -1 || true)
    if [ -z "$sent" ]; then
        # Every byte the simulator sent reached the port; a frame cut off at
        # the start or the end counts as a part.
        sent="$(awk -v b="$bytes" -v n="$p" 'BEGIN { printf "%.1f", b / n }')*"
    fi
    if [ "$p" = 25 ]; then
        record="$dir/C/QM7160记录数据.txt"
    else
        record="$dir/C/罗盘数据记录.txt"
    fi
    written=$(tr -cd '\n' <"$record" | wc -c)
    rate=$(grep -oE '[0-9.]+ frames a second' "$dir/sim.err" | head -1 | cut -d' ' -f1)
    cpu=$(awk -v a="${cpu0[$p]}" -v b="$cpu1" -v s="$((seconds - warmup))" \
        'BEGIN { printf "%.2f", 100 * (b - a) / s }')
    printf "$row" "compass$p" "$seconds" "${rate:-?}/s" "${sent:-?}" "$frames" "$written" \
        "$short" "$long" "$bad" "$cpu1" "$cpu" "${mem0[$p]}" "$mem1" "${peak[$p]}"
done
echo "rate: the simulator's frame rate; sent: frames it sent (*: where it does not count them,"
echo "the bytes the port received, in frames); taken: whole frames the intake took; written:"
echo "record lines; short/long reads: reads shorter or longer than a frame (a frame cut apart,"
echo "frames run together); bad sum: whole frames with a bad checksum; CPU s: the console's"
echo "whole run; CPU %: of one core after a ${warmup} s warm-up; $(nproc) cores."
