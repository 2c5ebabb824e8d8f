#!/usr/bin/env bash
# What compass-log costs on a busy line: compass-sim at 38400 baud and 85
# frames a second (protocol 25, a 5 ms pause after each frame, the bytes paced
# one by one), compass-log writing CSV to a file, once
# alone and once also publishing every frame to a Mosquitto broker on
# 127.0.0.1. Prints, for each run, the frames the simulator sent whole, the
# frames compass-log accepted and published, its CPU time as a share of one
# core, and its resident memory (sampled peak and at the end).
#
#   scripts/bench-log.sh [seconds]      (default 60 a run)
#
# BENCH_BUILD names the build folder (default build-bench, an optimised build
# without sanitizers). Without the mosquitto program the MQTT run is skipped.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

seconds=${1:-60}
build=${BENCH_BUILD:-build-bench}
fps=${BENCH_FPS:-85}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCOMPASS_SANITIZE=OFF \
    -DCOMPASS_BUILD_TESTS=OFF -DCOMPASS_BUILD_BENCHMARKS=OFF -DCOMPASS_WERROR=OFF >/dev/null
cmake --build "$build" -j "${BENCH_BUILD_JOBS:-4}" --target compass-log compass-sim >/dev/null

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

cpu_ticks() { # utime + stime of a process, in clock ticks
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}
rss_kb() {
    awk '/^VmRSS/ { print $2 }' "/proc/$1/status"
}
wait_for() { # wait_for <file> <text>
    for _ in $(seq 200); do
        grep -q "$2" "$1" 2>/dev/null && return 0
        sleep 0.05
    done
    echo "bench: gave up waiting for \"$2\" in $1" >&2
    return 1
}
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

mosquitto=$(command -v mosquitto || echo /usr/sbin/mosquitto)
broker_port=
if [ -x "$mosquitto" ]; then
    broker_port=$(free_port)
    printf 'listener %s 127.0.0.1\npersistence false\nallow_anonymous true\n' "$broker_port" \
        >"$work/broker.conf"
    "$mosquitto" -c "$work/broker.conf" >"$work/broker.log" 2>&1 &
    pids+=($!)
    sleep 0.5
fi

row='%-6s %8s %8s %8s %10s %7s %7s %9s %8s\n'
printf "$row" run seconds sent accepted published "CPU s" "CPU %" "peak MB" "end MB"

# run <name> [compass-log options...]
run() {
    local name=$1 dir="$work/$1"
    shift
    mkdir -p "$dir/ports"
    # 85 frames a second fit at 38400 baud only with a short pause after each.
    COMPASS_PORTS="$dir/ports" "$build/sim/compass-sim" --port 1 --baud 38400 --fps "$fps" \
        --pause "${BENCH_PAUSE_MS:-5}" --pace byte --sent "$dir/sent" >"$dir/sim.out" \
        2>"$dir/sim.err" &
    local sim=$!
    pids+=($sim)
    wait_for "$dir/sim.err" ", linked as "
    COMPASS_PORTS="$dir/ports" "$build/logger/compass-log" --port 1 --baud 38400 \
        --output "$dir/rows.csv" "$@" >"$dir/log.out" 2>"$dir/log.err" &
    local log=$!
    pids+=($log)
    sleep 1 # past the start-up, which is not what is measured
    local cpu0 start peak=0 now left=$seconds
    cpu0=$(cpu_ticks "$log")
    start=$(date +%s.%N)
    while [ "$left" -gt 0 ]; do
        sleep 1
        left=$((left - 1))
        now=$(rss_kb "$log")
        [ "$now" -gt "$peak" ] && peak=$now
    done
    local cpu1 end mem
    cpu1=$(cpu_ticks "$log")
    end=$(date +%s.%N)
    mem=$(rss_kb "$log")
    kill -TERM "$log"
    wait "$log" || true
    kill -INT "$sim"
    wait "$sim" || true
    local accepted published sent
    accepted=$(grep -oE '[0-9]+ frames accepted' "$dir/log.err" | grep -oE '^[0-9]+' || echo "?")
    published=$(grep -oE 'MQTT: [0-9]+ published, [0-9]+ dropped' "$dir/log.err" |
        sed -E 's/MQTT: ([0-9]+) published, ([0-9]+) dropped/\1 (\2 dropped)/' || true)
    sent=$(grep -c '| whole$' "$dir/sent" || true)
    awk -v n="$name" -v s="$seconds" -v sent="$sent" -v a="$accepted" -v p="${published:--}" \
        -v c0="$cpu0" -v c1="$cpu1" -v t0="$start" -v t1="$end" -v tick="$tick" \
        -v peak="$peak" -v mem="$mem" -v row="$row" 'BEGIN {
            cpu = (c1 - c0) / tick
            printf row, n, s, sent, a, p, sprintf("%.2f", cpu),
                sprintf("%.2f", 100 * cpu / (t1 - t0)), sprintf("%.1f", peak / 1024),
                sprintf("%.1f", mem / 1024)
        }'
    sed "s/^/  $name: /" "$dir/log.err"
}

run csv
if [ -n "$broker_port" ]; then
    run mqtt --mqtt "mqtt://127.0.0.1:$broker_port"
else
    echo "mqtt: skipped, no mosquitto program"
fi
