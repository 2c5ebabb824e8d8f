#!/usr/bin/env bash
# The tests on a loaded machine: every test of the test build, several runs in
# a row, each beside stress-ng's busy workers. Run ./scripts/test.sh first; it
# builds build-test/ and installs stress-ng.
#
#   scripts/loaded-tests.sh [runs] [stress-ng options]
#       by default 10 runs beside "stress-ng --cpu 40 --io 4"
#
# Prints one line per run and ends with status 1 when any run failed; the
# output of a failed run is kept in build-test/loaded-tests-<n>.log.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

runs=${1:-10}
shift || true
stress=("$@")
[ ${#stress[@]} -gt 0 ] || stress=(--cpu 40 --io 4)
build=${COMPASS_TEST_BUILD:-build-test}
cores=$(nproc)
jobs=${COMPASS_JOBS:-$((cores > 6 ? 6 : cores))}

if [ ! -f "$build/CTestTestfile.cmake" ]; then
    echo "loaded-tests: no test build in $build; run ./scripts/test.sh first" >&2
    exit 2
fi
command -v stress-ng >/dev/null || {
    echo "loaded-tests: stress-ng is missing; ./scripts/setup.sh installs it" >&2
    exit 2
}

runtime=$(mktemp -d)
chmod 700 "$runtime"
stress_pid=
cleanup() {
    if [ -n "$stress_pid" ]; then
        kill "$stress_pid" 2>/dev/null || true
        wait "$stress_pid" 2>/dev/null || true
    fi
    rm -rf "$runtime"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$runtime"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

echo "$runs runs of every test in $build (-j $jobs) beside stress-ng ${stress[*]}, $cores cores"
stress-ng "${stress[@]}" --quiet &
stress_pid=$!
failed=0
for n in $(seq "$runs"); do
    log="$build/loaded-tests-$n.log"
    start=$(date +%s)
    if dbus-run-session -- ctest --test-dir "$build" --output-on-failure -j "$jobs" \
        --timeout 300 >"$log" 2>&1; then
        echo "run $n: passed ($(grep -E 'tests passed' "$log")), $(($(date +%s) - start)) s"
        rm -f "$log"
    else
        failed=$((failed + 1))
        echo "run $n: FAILED, $(($(date +%s) - start)) s:"
        sed -n '/The following tests FAILED/,$p' "$log"
    fi
done
echo "$failed of $runs runs failed"
[ "$failed" -eq 0 ]
