#!/usr/bin/env bash
# Builds the programs for 64-bit Windows with MinGW-w64 (cmake/mingw-w64.cmake).
#
#   ./scripts/build-windows.sh            Qt for Windows when it is missing,
#                                         then the consoles, the libraries and
#                                         their tests
#   ./scripts/build-windows.sh --no-qt    the libraries that need no Qt and
#                                         their tests only
#   ./scripts/build-windows.sh --qt-core  those, and with a Qt of its Core
#                                         alone (a fifth of the whole) the
#                                         serial port and compass-log
#   ./scripts/build-windows.sh --qt-only  Qt for Windows only
#
# The simulator, the fault driver, the soak and the floor stay Linux
# programs. compass-log's MQTT client, libmosquitto, is in no registry for
# MinGW either: it is built from Debian's source as Qt is, without TLS, as
# there is no OpenSSL for MinGW.
#
# Qt for Windows is in no registry, so it is built once from Debian's own
# source of the host's Qt (the host's moc, rcc and uic serve the build) into
# a cache folder outside the checkout, keyed by its version and features.
# QCustomPlot and libmosquitto are built the same way from Debian's source,
# GoogleTest from the source libgtest-dev ships. COMPASS_WINDOWS_CACHE moves the
# cache (default ~/.cache/compass-windows), COMPASS_WINDOWS_BUILD the build
# folder (default build-windows), COMPASS_JOBS the parallel jobs (default 4).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

mode=all
case "${1:-}" in
"") ;;
--no-qt) mode=no-qt ;;
--qt-core) mode=qt-core ;;
--qt-only) mode=qt-only ;;
*)
    echo "usage: $0 [--no-qt | --qt-core | --qt-only]" >&2
    exit 2
    ;;
esac

jobs=${COMPASS_JOBS:-4}
cache=${COMPASS_WINDOWS_CACHE:-$HOME/.cache/compass-windows}
toolchain=$top/cmake/mingw-w64.cmake
mkdir -p "$cache"

if [ "$mode" = no-qt ]; then
    ./scripts/setup.sh test
elif [ "$mode" = qt-core ]; then
    ./scripts/setup.sh test
    ./scripts/setup.sh windows-qt
else
    ./scripts/setup.sh windows-qt
fi

# Each entry of the cache is named by its version and, for Qt, by the
# features it was configured with, and has a lock of its own: a second
# builder of the same entry waits for the first, and builders of other
# entries (an older Qt that a checkout still names, say) go on beside it.
lock_entry() {
    exec 9>"$cache/.lock-$1"
    flock 9
}
unlock_entry() { exec 9>&-; }

upstream_version() { dpkg-query -W -f='${Version}' "$1" | sed 's/^[0-9]*://; s/[+~-].*//'; }

# Debian's source of a package, unpacked once into $cache/src/NAME-VERSION
# (under a lock of its own: two entries may be built from one source).
debian_source() {
    local package=$1 version=$2 debian_version=$3 src=$cache/src/$1-$2
    exec 8>"$cache/.lock-src-$package-$version"
    flock 8
    if [ ! -e "$src/.complete" ]; then
        local download
        download=$(mktemp -d "$cache/src/.download-XXXXXX")
        (cd "$download" && apt-get source -q "$package=$debian_version") >&2
        rm -rf "$src"
        mv "$download/$package-"*/ "$src"
        rm -rf "$download"
        touch "$src/.complete"
    fi
    exec 8>&-
    echo "$src"
}
mkdir -p "$cache/src" "$cache/build"

# GoogleTest, from the source libgtest-dev ships.
gtest_version=$(upstream_version googletest)
gtest_prefix=$cache/googletest-$gtest_version
lock_entry "googletest-$gtest_version"
if [ ! -e "$gtest_prefix/.complete" ]; then
    rm -rf "$cache/build/googletest-$gtest_version" "$gtest_prefix"
    cmake -S /usr/src/googletest -B "$cache/build/googletest-$gtest_version" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$gtest_prefix" >/dev/null
    cmake --build "$cache/build/googletest-$gtest_version" -j "$jobs"
    cmake --install "$cache/build/googletest-$gtest_version" >/dev/null
    touch "$gtest_prefix/.complete"
fi
unlock_entry

prefixes=$gtest_prefix
qt_debian_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
qt_version=$(upstream_version qt6-base-dev)
# A Qt for Windows from Debian's source, built once into the cache entry
# named by NAME, the version and a short hash of the FEATURES it is
# configured with; sets qt_name and qt_prefix.
build_qt() { # NAME FEATURE...
    qt_name=$1-$qt_version-$(printf '%s\n' "${@:2}" | sha1sum | cut -c1-8)
    qt_prefix=$cache/$qt_name
    lock_entry "$qt_name"
    if [ ! -e "$qt_prefix/.complete" ]; then
        local src
        src=$(debian_source qt6-base "$qt_version" "$qt_debian_version")
        rm -rf "$cache/build/$qt_name" "$qt_prefix"
        cmake -S "$src" -B "$cache/build/$qt_name" -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH=/usr \
            -DQT_HOST_PATH_CMAKE_DIR="$(dirname "$(dirname "$(dpkg -L qt6-base-dev | grep -m1 /cmake/Qt6/Qt6Config.cmake)")")" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
            -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_WITH_PCH=OFF \
            "${@:2}" >/dev/null
        cmake --build "$cache/build/$qt_name" -j "$jobs"
        cmake --install "$cache/build/$qt_name" >/dev/null
        touch "$qt_prefix/.complete"
        rm -rf "$cache/build/$qt_name"
    fi
    unlock_entry
}
if [ "$mode" = qt-core ]; then
    # Qt Core alone: what the serial port and compass-log need.
    build_qt qt-core -DFEATURE_gui=OFF -DFEATURE_widgets=OFF -DFEATURE_testlib=OFF \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
        -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_icu=OFF
    prefixes="$qt_prefix;$gtest_prefix"
elif [ "$mode" != no-qt ]; then
    # What the programs use: Core, Gui, Widgets, Test, PrintSupport (the
    # trend view's plot needs it), the windows and offscreen platforms.
    # Debian's source lacks wintab.h (tablet events); OpenGL stays on, as
    # the windows platform of this version does not build without it.
    build_qt qt -DFEATURE_tabletevent=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF \
        -DFEATURE_dbus=OFF -DFEATURE_printsupport=ON -DFEATURE_concurrent=OFF \
        -DFEATURE_xml=OFF -DFEATURE_icu=OFF -DFEATURE_opengl=ON

    # QCustomPlot (the trend view's plot), from Debian's source of the
    # host's version, built against that Qt: its entry names both.
    qcp_debian_version=$(dpkg-query -W -f='${Version}' libqcustomplot-dev)
    qcp_version=$(upstream_version libqcustomplot-dev)
    qcp_name=qcustomplot-$qcp_version-$qt_name
    qcp_prefix=$cache/$qcp_name
    lock_entry "$qcp_name"
    if [ ! -e "$qcp_prefix/.complete" ]; then
        src=$(debian_source qcustomplot "$qcp_version" "$qcp_debian_version")
        rm -rf "$cache/build/$qcp_name" "$qcp_prefix"
        cmake -S "$src" -B "$cache/build/$qcp_name" -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCOMPASS_WINDOWS_PREFIXES="$qt_prefix" \
            -DCMAKE_PREFIX_PATH="$qt_prefix" -DQT_HOST_PATH=/usr -DUSE_QT_VERSION=6 \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$qcp_prefix" >/dev/null
        cmake --build "$cache/build/$qcp_name" -j "$jobs"
        cmake --install "$cache/build/$qcp_name" >/dev/null
        touch "$qcp_prefix/.complete"
        rm -rf "$cache/build/$qcp_name"
    fi
    unlock_entry
    prefixes="$qt_prefix;$qcp_prefix;$gtest_prefix"
fi

# libmosquitto, the client library alone, linked into compass-log.exe.
if [ "$mode" = qt-core ] || [ "$mode" = all ]; then
    mosquitto_version=$(upstream_version libmosquitto-dev)
    mosquitto_prefix=$cache/mosquitto-$mosquitto_version
    lock_entry "mosquitto-$mosquitto_version"
    if [ ! -e "$mosquitto_prefix/.complete" ]; then
        src=$(debian_source mosquitto "$mosquitto_version" "$(dpkg-query -W -f='${Version}' libmosquitto-dev)")
        rm -rf "$cache/build/mosquitto-$mosquitto_version" "$mosquitto_prefix"
        # No threads of its own: compass-log drives it from its event loop.
        cmake -S "$src" -B "$cache/build/mosquitto-$mosquitto_version" -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$mosquitto_prefix" -DWITH_STATIC_LIBRARIES=ON \
            -DWITH_TLS=OFF -DWITH_THREADING=OFF -DWITH_CJSON=OFF -DWITH_UNIX_SOCKETS=OFF \
            -DWITH_BROKER=OFF -DWITH_CLIENTS=OFF -DWITH_APPS=OFF -DWITH_PLUGINS=OFF \
            -DDOCUMENTATION=OFF >/dev/null
        cmake --build "$cache/build/mosquitto-$mosquitto_version" -j "$jobs" --target libmosquitto_static
        mkdir -p "$mosquitto_prefix/include" "$mosquitto_prefix/lib"
        cp "$src"/include/mosquitto.h "$src"/include/mqtt_protocol.h "$mosquitto_prefix/include/"
        cp "$cache/build/mosquitto-$mosquitto_version/lib/libmosquitto_static.a" "$mosquitto_prefix/lib/"
        touch "$mosquitto_prefix/.complete"
        rm -rf "$cache/build/mosquitto-$mosquitto_version"
    fi
    unlock_entry
    prefixes="$prefixes;$mosquitto_prefix"
fi
[ "$mode" = qt-only ] && exit 0

# Eigen and nlohmann's JSON are headers only: the host's serve. JSON's
# folder is the host's /usr/include, whose C headers would come before the
# compiler's own; a copy of its headers alone goes into the cache.
json_version=$(upstream_version nlohmann-json3-dev)
json_prefix=$cache/nlohmann-json-$json_version
lock_entry "nlohmann-json-$json_version"
if [ ! -e "$json_prefix/.complete" ]; then
    rm -rf "$json_prefix"
    mkdir -p "$json_prefix/include" "$json_prefix/share/cmake"
    cp -r /usr/include/nlohmann "$json_prefix/include/"
    cp -r /usr/share/cmake/nlohmann_json "$json_prefix/share/cmake/"
    touch "$json_prefix/.complete"
fi
unlock_entry

build=${COMPASS_WINDOWS_BUILD:-build-windows}
qt_option=ON
qt_core_option=OFF
[ "$mode" = no-qt ] && qt_option=OFF
[ "$mode" = qt-core ] && qt_option=OFF qt_core_option=ON
# A folder last configured with the other Qt would keep finding that one
# through its cached package folders: it is configured afresh.
fresh=()
if [ -e "$build/CMakeCache.txt" ] &&
    [ "$(sed -n 's/^COMPASS_WINDOWS_PREFIXES:[A-Z]*=//p' "$build/CMakeCache.txt")" != "$prefixes" ]; then
    fresh=(--fresh)
fi
cmake "${fresh[@]}" -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCOMPASS_WINDOWS_PREFIXES="$prefixes" -DCMAKE_PREFIX_PATH="$prefixes" \
    -DEigen3_DIR=/usr/share/eigen3/cmake -Dnlohmann_json_DIR="$json_prefix/share/cmake/nlohmann_json" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCOMPASS_WERROR=ON -DCOMPASS_BUILD_BENCHMARKS=OFF -DCOMPASS_WITH_QT=$qt_option \
    -DCOMPASS_WITH_QT_CORE=$qt_core_option >/dev/null
cmake --build "$build" -j "$jobs"
