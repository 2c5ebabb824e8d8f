#!/usr/bin/env bash
# The folders are layers. A library's or a program's source includes only
# from its own folder and from folders of lower layers; the folders of one
# layer are siblings and include nothing of each other. The same holds for
# the libraries a target links in the CMake files (target_link_libraries and
# the LIBS of the project's functions), so that a link with no include is
# caught too. This lists every include or link that runs up or sideways, and
# every source or include whose folder it cannot place, and fails when there
# is one.
#
# Tests and benchmarks (a folder's tests/ and bench/) are held to their
# folder's layer: they include their own folder, its tests' files and lower
# layers. A test that drives what sits above its folder (a replay through
# both consoles) belongs in a folder above both. The tests' helpers in
# testing/ are a layer near the top that no library includes; a test may
# include a helper when everything the helper includes, through the other
# helpers, is allowed to the test itself.
#
#   scripts/check-layers.sh              check this checkout
#   scripts/check-layers.sh --root DIR   check the sources under DIR
#   scripts/check-layers.sh --self-test  plant includes that run up (from a
#                                        library, from a test, and from a
#                                        test through a helper), one that
#                                        runs sideways, and links that run
#                                        up into copies of this checkout;
#                                        expect each to fail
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
    "soak faults bare_reader fuzz replay"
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
        find . \( -path './build*' -type d -o -name .git \) -prune -o \
            -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print | sed 's|^\./||'
    fi
}

# The CMake files under the current folder, one a line.
cmake_files() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files --cached --others --exclude-standard -- CMakeLists.txt '*/CMakeLists.txt' |
            while IFS= read -r file; do [ -e "$file" ] && echo "$file"; done
    else
        find . \( -path './build*' -type d -o -name .git \) -prune -o -type f -name CMakeLists.txt -print |
            sed 's|^\./||'
    fi
}

# What one CMakeLists.txt defines and links, a line each: "def TARGET TEST"
# and "link TARGET LIBRARY TEST", TEST 1 for a test's or a benchmark's
# target. The project's own functions (cmake/) are read by what they make.
cmake_links() {
    awk "$cmake_links_program" "$1"
}
# shellcheck disable=SC2016 # the $ are awk's
cmake_links_program='
    function flush(   n, t, i, cmd, name, test, inlibs, k) {
        if (stmt == "") return
        n = split(stmt, t, /[ \t()]+/)
        i = 1; while (i <= n && t[i] == "") i++
        cmd = t[i]; name = t[i + 1]
        stmt = ""
        test = 0
        if (cmd ~ /^compass_add_(test|folder_tests|benchmark|folder_benchmarks)$/) test = 1
        if (cmd == "add_executable" || cmd == "add_library") {
            for (k = i + 2; k <= n; k++) if (t[k] ~ /(^|\/)(tests|bench)\//) test = 1
        }
        if (cmd ~ /^(add_library|add_executable|compass_add_library|compass_add_test|compass_add_folder_tests|compass_add_benchmark|compass_add_folder_benchmarks)$/) {
            print "def", name, test
            tests[name] = test
        } else if (cmd == "compass_add_widgets_library") {
            print "def", name, 0; print "def", name "_tests", 1
        } else if (cmd == "compass_add_console_program") {
            print "def", name "_window", 0; print "def", name, 0
            print "def", name "_window_tests", 1; print "def", name "_accessibility_tests", 1
            print "link", name "_window", t[i + 2], 0
            return
        }
        if (cmd == "target_link_libraries") {
            test = (name in tests) ? tests[name] : (name ~ /_(tests|bench)$/)
            for (k = i + 2; k <= n; k++)
                if (t[k] != "" && t[k] !~ /^(PRIVATE|PUBLIC|INTERFACE)$/) print "link", name, t[k], test
        } else if (cmd ~ /^compass_add_/) {
            inlibs = 0
            for (k = i + 2; k <= n; k++) {
                if (t[k] ~ /^(SOURCES|PROPERTIES|HEADERS|OWN_MAIN)$/) inlibs = 0
                else if (t[k] == "LIBS") inlibs = 1
                else if (inlibs && t[k] != "") print "link", name, t[k], test
            }
        }
    }
    {
        sub(/#.*/, "")
        if (stmt == "" && $0 !~ /^[ \t]*[A-Za-z_]+[ \t]*\(/) next
        stmt = stmt " " $0
        line = stmt
        depth = gsub(/\(/, "(", line) - gsub(/\)/, ")", line)
        if (depth <= 0) flush()
    }
'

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

    # The further folders CMake puts on a target's include path (a test
    # folder's shared frames, a bench's support beside another folder's).
    local -a include_dirs=()
    mapfile -t include_dirs < <(
        cmake_files | while IFS= read -r file; do
            awk -v here="$(dirname "$file")" '
                /target_include_directories\(/ { on = 1 }
                on {
                    line = $0
                    while (match(line, /\$\{(CMAKE_CURRENT|PROJECT)_SOURCE_DIR\}\/[A-Za-z0-9_\/]+/)) {
                        path = substr(line, RSTART, RLENGTH)
                        line = substr(line, RSTART + RLENGTH)
                        current = path ~ /^\$\{CMAKE_CURRENT/
                        sub(/^[^}]*\}\//, "", path)
                        if (current && here != ".") path = here "/" path
                        print path
                    }
                    if ($0 ~ /\)/) on = 0
                }' "$file"
        done | sort -u)

    declare -A folder_cache=()
    # The layer folder of an included file, cached.
    target_folder_of() {
        if [ -z "${folder_cache[$1]+set}" ]; then
            folder_cache[$1]=$(folder_of "$1")
        fi
        REPLY=${folder_cache[$1]}
    }
    # The file an include of `file` (in `own_folder`) names, or "" when it
    # names none of this tree. Where the compiler looks: beside the source,
    # the console's own window/ (its programs and tests include the window
    # by name), the include folders, the top, the tests' helpers, the
    # further folders of CMake.
    resolve() {
        local file=$1 folder=$2 included=$3 beside=$3
        [[ "$file" == */* ]] && beside=${file%/*}/$included
        if [[ "$beside" == *..* ]]; then
            beside=$(realpath -m --relative-to=. "$beside")
        fi
        if [ -n "${present[$beside]:-}" ]; then
            REPLY=$beside
        elif [ -n "${present[$folder/window/$included]:-}" ]; then
            REPLY=$folder/window/$included
        elif [ -n "${header[$included]:-}" ]; then
            REPLY=${header[$included]}
        elif [ -n "${present[$included]:-}" ]; then
            REPLY=$included
        elif [ -n "${present[testing/$included]:-}" ]; then
            REPLY=testing/$included
        else
            REPLY=""
            local dir
            for dir in "${include_dirs[@]}"; do
                if [ -n "${present[$dir/$included]:-}" ]; then
                    REPLY=$dir/$included
                    break
                fi
            done
        fi
    }
    includes_of() {
        grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$1" || true
    }
    # The folders a helper of testing/ brings to a test that includes it:
    # those of its includes, through the other helpers.
    declare -A reach=()
    reach_of() {
        local helper=$1 number text list="" target
        [ -n "${reach[$helper]+set}" ] && return 0
        reach[$helper]="" # a helper that includes itself back ends here
        while IFS=: read -r number text; do
            [[ "$text" =~ \"([^\"]+)\" ]] || continue
            resolve "$helper" testing "${BASH_REMATCH[1]}"
            target=$REPLY
            # An include of no file is the helper's own fault, told there.
            [ -z "$target" ] && continue
            target_folder_of "$target"
            if [ "$REPLY" = testing ]; then
                reach_of "$target"
                list+=" ${reach[$target]}"
            else
                list+=" $REPLY"
            fi
        done < <(includes_of "$helper")
        reach[$helper]=$list
    }

    local found=0 own own_folder included target target_folder number text test brought
    # Whether `file` may include from `target_folder`; tells why not.
    allowed() {
        local target_folder=$1 via=$2
        [ "$target_folder" = "$own_folder" ] && return 0
        if [ -z "$target_folder" ] || [ "${rank[$target_folder]}" -ge "$own" ]; then
            echo "$file:$number: \"$included\"$via comes from ${target_folder:-no layer}" \
                "(layer ${rank[$target_folder]:-none}), not below $own_folder (layer $own)"
            found=1
        fi
    }
    for file in "${files[@]}"; do
        test=0
        is_test "$file" && test=1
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
            resolve "$file" "$own_folder" "$included"
            target=$REPLY
            if [ -z "$target" ]; then
                echo "$file:$number: \"$included\" is no file of this tree"
                found=1
                continue
            fi
            target_folder_of "$target"
            target_folder=$REPLY
            if [ $test -eq 0 ] && is_test "$target" && [ "$target_folder" != "$own_folder" ]; then
                echo "$file:$number: \"$included\" is a test's file"
                found=1
            elif [ $test -eq 1 ] && [ "$target_folder" = testing ] && [ "$own_folder" != testing ]; then
                reach_of "$target"
                for brought in ${reach[$target]}; do
                    allowed "$brought" " (a test helper) brings $brought, which"
                done
            else
                allowed "$target_folder" ""
            fi
        done < <(includes_of "$file")
    done

    # The libraries a target links follow the same rows: a folder's targets,
    # its tests' among them, link its own folder's and lower ones; a test's
    # target links the helpers of testing/ besides.
    declare -A defined_in=()
    local cmake kind name lib test_target where
    local -a links=()
    while IFS= read -r cmake; do
        where=$(dirname "$cmake")
        while read -r kind name lib test_target; do
            if [ "$kind" = def ]; then
                defined_in[$name]=$where
            else
                links+=("$where $name $lib $test_target")
            fi
        done < <(cmake_links "$cmake")
    done < <(cmake_files)
    for line in "${links[@]}"; do
        read -r where name lib test_target <<<"$line"
        [ "$where" = . ] && continue
        [ -n "${defined_in[$lib]:-}" ] || continue # not one of the project's own
        file=$where/CMakeLists.txt
        own_folder=$(folder_of "$file")
        [ -n "$own_folder" ] || continue # told with its sources
        own=${rank[$own_folder]}
        target_folder_of "${defined_in[$lib]}/CMakeLists.txt"
        target_folder=$REPLY
        [ "$test_target" = 1 ] && [ "$target_folder" = testing ] && continue
        if [ "$target_folder" != "$own_folder" ] &&
            { [ -z "$target_folder" ] || [ "${rank[$target_folder]}" -ge "$own" ]; }; then
            echo "$file: $name links $lib of ${target_folder:-no layer}" \
                "(layer ${rank[$target_folder]:-none}), not below $own_folder (layer $own)"
            found=1
        fi
    done
    return $found
}

# A copy of the checkout's sources and CMake files in a new folder, named.
copy_tree() {
    local scratch
    scratch=$(mktemp -d)
    (cd "$top" && { sources; cmake_files; } | tar -cf - -T -) | tar -xf - -C "$scratch"
    echo "$scratch"
}

# A copy of the checkout's sources, one include planted into the first
# source of the folder `into` (a src/ or a tests/) naming `header`, or else
# the first header of `from`'s include folder; the check must fail and name
# the source.
planted_check() {
    local into=$1 from=$2 header=${3:-} scratch source out status=0
    scratch=$(copy_tree)
    source=$(cd "$scratch" && find "$into" -maxdepth 1 -name '*.cpp' | sort | head -n1)
    if [ -z "$header" ] && [ -d "$scratch/$from/include" ]; then
        header=$(cd "$scratch/$from/include" && find . -name '*.h' | sort | head -n1 | sed 's|^\./||')
    fi
    if [ -n "$source" ] && [ -n "$header" ]; then
        printf '#include "%s"\n' "$header" >>"$scratch/$source"
        out=$( (check "$scratch") 2>&1) || status=$?
    fi
    rm -rf "$scratch"
    if [ -z "$source" ] || [ -z "$header" ]; then
        echo "check-layers self-test: no source in $into or no header of $from" >&2
        return 1
    fi
    if [ $status -eq 0 ] || ! grep -q "^$source:.*$from" <<<"$out"; then
        echo "check-layers self-test: $source including $header passed the check" >&2
        return 1
    fi
}

# A copy of the checkout with `line` added to the CMakeLists.txt of `into`;
# the check must fail and name that file.
planted_link_check() {
    local into=$1 line=$2 scratch out status=0
    scratch=$(copy_tree)
    echo "$line" >>"$scratch/$into/CMakeLists.txt"
    out=$( (check "$scratch") 2>&1) || status=$?
    rm -rf "$scratch"
    if [ $status -eq 0 ] || ! grep -q "^$into/CMakeLists.txt:" <<<"$out"; then
        echo "check-layers self-test: \"$line\" in $into/CMakeLists.txt passed the check" >&2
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
    # naming its sibling; up from a test: the link's tests naming a console,
    # and naming a helper that brings the trend view.
    # The copy alone passes, so that each planted include is what fails.
    scratch=$(copy_tree)
    status=0
    (check "$scratch") || status=$?
    rm -rf "$scratch"
    if [ $status -ne 0 ]; then
        echo "check-layers self-test: the copy fails the check before any include is planted" >&2
        exit 1
    fi
    planted_check console_common/src compass25
    planted_check protocol20/src protocol25
    planted_check link/tests compass25
    planted_check link/tests trend_view trend_sent.h
    # Links with no include: a library naming a console's, and the link's
    # tests naming the serial port above them.
    planted_link_check console_common "target_link_libraries(console_common PUBLIC compass25_core)"
    planted_link_check link "target_link_libraries(link_tests PRIVATE link_serial)"
    echo "check-layers self-test: every planted include and link fails the check"
    exit 0
    ;;
*)
    usage
    ;;
esac

if ! (check "$root"); then
    echo "check-layers: the includes and links above run up or sideways through the layers (see docs/architecture.md)" >&2
    exit 1
fi
