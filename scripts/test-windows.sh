#!/usr/bin/env bash
# Builds the programs for Windows (scripts/build-windows.sh) and runs their
# tests under Wine, with a Wine prefix of its own that goes at the end.
#
#   ./scripts/test-windows.sh                the tests of the libraries that
#                                            need no Qt (the test command
#                                            runs these)
#   ./scripts/test-windows.sh --windows-gui  Qt for Windows too (built once
#                                            into the cache, about 70
#                                            processor-minutes), the consoles
#                                            and the window tests
#
# COMPASS_WINDOWS_BUILD names the build folder (default build-windows),
# COMPASS_JOBS the parallel jobs (default 4).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

build_option=--no-qt
case "${1:-}" in
"") ;;
--windows-gui) build_option= ;;
*)
    echo "usage: $0 [--windows-gui]" >&2
    exit 2
    ;;
esac

./scripts/build-windows.sh $build_option
build=${COMPASS_WINDOWS_BUILD:-build-windows}

work=$(mktemp -d)
export WINEPREFIX=$work/wine
mkdir "$WINEPREFIX"
# No questions (no Mono, no Gecko to download), no debugging chatter, and no
# window of Wine's own.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
# One server for every program of the run, so that each one starts fast; it
# ends with the prefix.
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
wineserver -p >/dev/null 2>&1
wineboot -i >/dev/null 2>&1
ctest --test-dir "$build" --output-on-failure -j "${COMPASS_JOBS:-4}" --timeout 300
