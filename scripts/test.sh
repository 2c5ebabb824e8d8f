#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine, builds with the sanitizers and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

./scripts/setup.sh

# Everything the programs ask of the system goes through platform/.
./scripts/check-platform-calls.sh
# No include runs up or sideways through the layers; the check's own test
# plants one that does.
./scripts/check-layers.sh
./scripts/check-layers.sh --self-test
# Every source as .clang-format has it.
./scripts/check-format.sh

# Qt needs no display for the tests; give it a runtime folder of its own so it
# leaves nothing behind, and a private session bus.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

cores=$(nproc)
jobs=${COMPASS_JOBS:-$((cores > 6 ? 6 : cores))}

# Warnings are errors here, not in a user's build. The README's Release build
# is compiled too, since some warnings only its optimiser gives.
release=${COMPASS_RELEASE_BUILD:-build-release}
cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCOMPASS_WERROR=ON >/dev/null
cmake --build "$release" -j "$jobs"
# Every file the install rules name has been built.
cmake --install "$release" --prefix "$runtime/installed" >/dev/null

build=${COMPASS_TEST_BUILD:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOMPASS_SANITIZE=ON \
    -DCOMPASS_WERROR=ON
cmake --build "$build" -j "$jobs"

dbus-run-session -- ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300

# A brief run of every fuzz target under clang's libFuzzer; scripts/fuzz.sh
# runs them longer.
./scripts/fuzz.sh "${COMPASS_FUZZ_SECONDS:-10}"

# The Windows build of the libraries that need no Qt, their tests under
# Wine; scripts/test-windows.sh --windows-gui adds the consoles.
COMPASS_JOBS=$jobs ./scripts/test-windows.sh
