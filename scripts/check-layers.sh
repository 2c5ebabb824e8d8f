#!/usr/bin/env bash
# The folders are layers. A library's or a program's source includes only
# from its own folder and from folders of lower layers; the folders of one
# layer are siblings and include nothing of each other. This lists every
# include that runs up or sideways, and every source or include whose folder
# it cannot place, and fails when there is one.
#
# Tests and benchmarks (a tests/ or bench/ folder) drive a folder with what
# sits on it (a port test the real serial port, a replay test a console), so
# they may include from any layer; testing/, the tests' helpers, is a layer
# of its own near the top, which no library below it includes.
#
#   scripts/check-layers.sh              check this checkout
#   scripts/check-layers.sh --root DIR   check the sources under DIR
#   scripts/check-layers.sh --self-test  plant an include that runs up, and
#                                        one that runs sideways, into copies
#                                        of this checkout; expect both to fail
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# From the bottom up, one layer a line. A new folder takes the lowest layer
# above everything it includes.
layers=(
    "platform"
    "console_common"
    "console_common/event_loop console_common/widgets link logger/files solver calibration_view"
    "platform/serial protocol device_list calibration_view/widgets"
    "protocol25 protocol20 console_core device_list/widgets"
    "protocols traffic_view"
    "logger sim traffic_view/widgets"
    "trend_view"
    "trend_view/widgets"
    "console_core/widgets"
    "compass25 compass20"
    "testing"
    "soak faults bare_reader fuzz"
)

usage() {
    echo "usage: $0 [--root DIR | --self-test]" >&2
    exit 2
}

# The sources under the current folder, one a line.
sources() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.hpp' |
            while IFS= read -r file; do [ -e "$file" ] && echo "$file"; done
    else
        find . \( -name 'build*' -o -name .git \) -prune -o \
            -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print | sed 's|^\./||'
    fi
}

check() {
    cd "$1"
    declare -A rank=()
    local level=0 folder
    for line in "${layers[@]}"; do
        level=$((level + 1))
        for folder in $line; do
            rank[$folder]=$level
        done
    done

    # The layer folder a path belongs to: the longest one it lies in.
    folder_of() {
        local path=$1 best="" candidate
        for candidate in "${!rank[@]}"; do
            if [[ "$path" == "$candidate"/* ]] && [ ${#candidate} -gt ${#best} ]; then
                best=$candidate
            fi
        done
        echo "$best"
    }
    is_test() { [[ "/$1" == */tests/* || "/$1" == */bench/* ]]; }

    declare -A present=() header=()
    local file
    mapfile -t files < <(sources)
    for file in "${files[@]}"; do
        present[$file]=1
        # What a library's include folder offers, by the path it is included by.
        if [[ "$file" =~ ^(.+)/include/(.+)$ ]]; then
            header[${BASH_REMATCH[2]}]=$file
        fi
    done

    declare -A folder_cache=()
    local found=0 own own_folder included target target_folder number text
    for file in "${files[@]}"; do
        is_test "$file" && continue
        own_folder=$(folder_of "$file")
        if [ -z "$own_folder" ]; then
            echo "$file: its folder has no layer in scripts/check-layers.sh"
            found=1
            continue
        fi
        own=${rank[$own_folder]}
        while IFS=: read -r number text; do
            [[ "$text" =~ \"([^\"]+)\" ]] || continue
            included=${BASH_REMATCH[1]}
            target=""
            local beside=$included
            [[ "$file" == */* ]] && beside=${file%/*}/$included
            if [[ "$beside" == *..* ]]; then
                beside=$(realpath -m --relative-to=. "$beside")
            fi
            # Where the compiler looks: beside the source, the console's own
            # window/ (its programs and tests include the window by name),
            # the include folders, the top, the tests' helpers.
            if [ -n "${present[$beside]:-}" ]; then
                target=$beside
            elif [ -n "${present[$own_folder/window/$included]:-}" ]; then
                target=$own_folder/window/$included
            elif [ -n "${header[$included]:-}" ]; then
                target=${header[$included]}
            elif [ -n "${present[$included]:-}" ]; then
                target=$included
            elif [ -n "${present[testing/$included]:-}" ]; then
                target=testing/$included
            else
                echo "$file:$number: \"$included\" is no file of this tree"
                found=1
                continue
            fi
            if [ -z "${folder_cache[$target]:-}" ]; then
                folder_cache[$target]=$(folder_of "$target")
            fi
            target_folder=${folder_cache[$target]}
            [ "$target_folder" = "$own_folder" ] && continue
            if is_test "$target"; then
                echo "$file:$number: \"$included\" is a test's file"
                found=1
            elif [ -z "$target_folder" ] || [ "${rank[$target_folder]}" -ge "$own" ]; then
                echo "$file:$number: \"$included\" comes from ${target_folder:-no layer}" \
                    "(layer ${rank[$target_folder]:-none}), not below $own_folder (layer $own)"
                found=1
            fi
        done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
    done
    return $found
}

# A copy of the checkout's sources, one include planted into a source of
# `into` naming a header of `from`; the check must fail and name the source.
planted_check() {
    local into=$1 from=$2 scratch source header out status=0
    scratch=$(mktemp -d)
    (cd "$top" && sources | tar -cf - -T -) | tar -xf - -C "$scratch"
    source=$(cd "$scratch" && find "$into/src" -maxdepth 1 -name '*.cpp' | sort | head -n1)
    header=$(cd "$scratch/$from/include" && find . -name '*.h' | sort | head -n1 | sed 's|^\./||')
    if [ -n "$source" ] && [ -n "$header" ]; then
        printf '#include "%s"\n' "$header" >>"$scratch/$source"
        out=$( (check "$scratch") 2>&1) || status=$?
    fi
    rm -rf "$scratch"
    if [ -z "$source" ] || [ -z "$header" ]; then
        echo "check-layers self-test: no source in $into/src or no header in $from/include" >&2
        return 1
    fi
    if [ $status -eq 0 ] || ! grep -q "^$source:" <<<"$out"; then
        echo "check-layers self-test: $source including $header passed the check" >&2
        return 1
    fi
}

case "${1:-}" in
"")
    root=$top
    ;;
--root)
    [ $# -eq 2 ] || usage
    root=$(cd "$2" && pwd)
    ;;
--self-test)
    [ $# -eq 1 ] || usage
    # Up: the lowest shared layer naming a console; sideways: one protocol
    # naming its sibling.
    planted_check console_common compass25
    planted_check protocol20 protocol25
    echo "check-layers self-test: both planted includes fail the check"
    exit 0
    ;;
*)
    usage
    ;;
esac

if ! (check "$root"); then
    echo "check-layers: the includes above run up or sideways through the layers (see docs/architecture.md)" >&2
    exit 1
fi
