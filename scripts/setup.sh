#!/usr/bin/env bash
# Installs the Debian packages the project needs. Safe to run again: what is
# already installed is skipped.
#
#   ./scripts/setup.sh run     what building and running the programs needs
#   ./scripts/setup.sh         that and everything the tests and fuzzing need
#   ./scripts/setup.sh windows-qt  the source of Debian's Qt, for its Windows
#                              build (scripts/build-windows.sh)
#   ./scripts/setup.sh profiling  the profilers that find where a view's time
#                              goes (perf, valgrind's callgrind)
set -euo pipefail

# Building and running the programs: the compiler and CMake, Qt, JSON and
# the MQTT client for compass-log, the stand-ins for the design faces, Qt's
# own translations (its dialogs and menus in Chinese), the MIME database
# whose Chinese type names the file dialogs show, and Qt's SVG support for the
# window icons. The serial port is the system's own (termios), not
# Qt's serial port module.
run_packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl1-mesa-dev libeigen3-dev libqcustomplot-dev
    nlohmann-json3-dev libmosquitto-dev
    fonts-arphic-uming fonts-arphic-ukai qt6-translations-l10n shared-mime-info libqt6svg6
    util-linux
)
# The Windows build and its tests: the MinGW-w64 cross compiler (its POSIX
# threads variant, for std::thread), Wine to run what it builds, unshare for
# the Wine tests' private pseudo-terminals, and the Chinese locale's
# definition (the code page of the Windows side). GoogleTest's source comes
# with libgtest-dev.
windows_packages=(g++-mingw-w64-x86-64-posix wine wine64 util-linux locales)
# Qt and QCustomPlot for Windows are built from Debian's own source of the
# host's versions: apt-get source needs dpkg-dev to unpack it and a deb-src
# entry to find it; zip and Qt's translations make the package, python3
# checks the serial reads, and the consoles run on a virtual screen whose
# picture ImageMagick keeps.
windows_qt_packages=("${windows_packages[@]}" dpkg-dev xz-utils qt6-base-dev qt6-base-dev-tools zip
    libqcustomplot-dev qt6-translations-l10n python3 xvfb dbus imagemagick)

# The tests, the benchmarks, the fuzz build, the screenshots, the
# accessibility bus a screen reader reads the windows on, and the load
# beside the tests (scripts/loaded-tests.sh); a broker, its clients, a second
# locale, Python with pandas (reading the rows) and openssl (a broker's test
# certificates) for compass-log's run tests; the two plotting libraries the
# calibration view was measured against (calibration_view/widgets/bench),
# which the programs do not link.
test_packages=(
    git libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth dbus dbus-x11 at-spi2-core x11-apps imagemagick desktop-file-utils
    mosquitto mosquitto-clients openssl locales python3 python3-pandas
    clang clang-format libclang-rt-14-dev procps stress-ng
    qt6-charts-dev libqt6opengl6-dev libqcustomplot-dev libqcustomplot2.1-qt6
    "${windows_packages[@]}"
)

# Where the time goes: perf samples a console's threads with their call
# stacks as it runs at 85 frames a second; callgrind counts instructions
# where sampling is too coarse.
profiling_packages=(linux-perf valgrind)

case "${1:-test}" in
run) packages=("${run_packages[@]}") ;;
profiling) packages=("${profiling_packages[@]}") ;;
test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
windows-qt) packages=("${windows_qt_packages[@]}") ;;
*)
    echo "usage: $0 [run|test|windows-qt|profiling]" >&2
    exit 2
    ;;
esac

# The deb-src entry, added once, beside the system's own entries.
need_update=0
if [ "${1:-test}" = windows-qt ] && ! apt-get source --print-uris -q qt6-base >/dev/null 2>&1; then
    . /etc/os-release
    src_list=/etc/apt/sources.list.d/compass-deb-src.sources
    entry="Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $VERSION_CODENAME $VERSION_CODENAME-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
    if [ "$(id -u)" -eq 0 ]; then
        printf '%s\n' "$entry" >"$src_list"
    else
        printf '%s\n' "$entry" | sudo tee "$src_list" >/dev/null
    fi
    need_update=1
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ] && [ $need_update -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "setup: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
if [ ${#missing[@]} -gt 0 ]; then
    "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
