#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour
# sanitizers, every library instrumented) and runs each for a bounded time.
#
#   scripts/fuzz.sh [seconds] [target ...]
#
# seconds: run time of each target (default FUZZ_SECONDS, else 60).
# targets: names as in fuzz/corpus/ (default: all of them).
# FUZZ_PARALLEL: how many targets run at once (default 1), one core each.
# FUZZ_BUILD: the build folder (default build-fuzz).
#
# Each target starts from its committed seeds in fuzz/corpus/<target>/ and
# keeps what it learns in <build>/corpus/<target>/; an input that breaks
# something is saved as <build>/findings/<target>/crash-* (or leak-, timeout-,
# oom-). Add such an input to fuzz/corpus/<target>/ and it is replayed by the
# ordinary tests from then on.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

seconds=${FUZZ_SECONDS:-60}
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
fi
parallel=${FUZZ_PARALLEL:-1}
build=${FUZZ_BUILD:-build-fuzz}
if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for dir in fuzz/corpus/*/; do
        targets+=("$(basename "$dir")")
    done
fi

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCOMPASS_FUZZ=ON -DCOMPASS_BUILD_TESTS=OFF -DCOMPASS_BUILD_BENCHMARKS=OFF \
    -DCOMPASS_WERROR=OFF -DCMAKE_CXX_FLAGS="$flags" >/dev/null
fuzzers=()
for t in "${targets[@]}"; do
    fuzzers+=("fuzz_$t")
done
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-$(($(nproc) > 6 ? 6 : $(nproc)))}" --target "${fuzzers[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {
    local t=$1
    local work="$build/corpus/$t" findings="$build/findings/$t" log="$build/logs/$t.log"
    mkdir -p "$work" "$findings" "$(dirname "$log")"
    local dict=()
    if [ -f "fuzz/$t.dict" ]; then
        dict=(-dict="fuzz/$t.dict")
    fi
    if "$build/fuzz/fuzz_$t" "${dict[@]}" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
        "$work" "fuzz/corpus/$t" >"$log" 2>&1; then
        echo "fuzz $t: ok, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" |
            grep -o '[0-9]*$') runs in ${seconds} s, corpus $(ls "$work" | wc -l)"
    else
        echo "fuzz $t: FAILED, see $log and $findings/"
        grep -m 5 -E 'ERROR|broken|runtime error' "$log" || true
        return 1
    fi
}

failed=0
running=0
for t in "${targets[@]}"; do
    run_one "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done
exit "$failed"
