# Sourced by the scripts that run console windows for a while: a work folder
# removed at the end, a runtime folder of their own for Qt, and the windows
# under Xvfb where it is there (offscreen otherwise), in "${display[@]}".
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runtime="$work/runtime"
mkdir -m 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
if command -v xvfb-run >/dev/null 2>&1; then
    display=(xvfb-run -a -s "-screen 0 1024x768x24")
else
    display=()
    export QT_QPA_PLATFORM=offscreen
fi
