#!/usr/bin/env bash
# Fails when a tracked C++ source deviates from .clang-format; prints where.
#   scripts/check-format.sh          check
#   scripts/check-format.sh --fix    rewrite the deviating files in place
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${sources[@]}"
    exit 0
fi
if ! clang-format --dry-run -Werror "${sources[@]}"; then
    echo "check-format: the files above deviate from .clang-format; scripts/check-format.sh --fix rewrites them" >&2
    exit 1
fi
