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
# a cache folder outside the checkout, keyed by its version; GoogleTest is
# built the same way from Debian's source. COMPASS_WINDOWS_CACHE moves the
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

# One builder of the cache at a time; a second waits for the first.
exec 9>"$cache/.lock"
flock 9

upstream_version() { dpkg-query -W -f='${Version}' "$1" | sed 's/^[0-9]*://; s/[+~-].*//'; }

# GoogleTest, from the source libgtest-dev ships.
gtest_version=$(upstream_version googletest)
gtest_prefix=$cache/googletest-$gtest_version
if [ ! -e "$gtest_prefix/.complete" ]; then
    rm -rf "$cache/build/googletest-$gtest_version" "$gtest_prefix"
    cmake -S /usr/src/googletest -B "$cache/build/googletest-$gtest_version" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$gtest_prefix" >/dev/null
    cmake --build "$cache/build/googletest-$gtest_version" -j "$jobs"
    cmake --install "$cache/build/googletest-$gtest_version" >/dev/null
    touch "$gtest_prefix/.complete"
fi

# Debian's source of a package at the version of the host's binary package.
debian_source() {
    local package=$1 binary=$2 version
    version=$(upstream_version "$binary")
    local src=$cache/src/$package-$version
    if [ ! -d "$src" ]; then
        mkdir -p "$cache/src/download"
        (cd "$cache/src/download" && apt-get source -q "$package=$(dpkg-query -W -f='${Version}' "$binary")") >&2
        mv "$cache/src/download/$package"-*/ "$src"
        rm -rf "$cache/src/download"
    fi
    echo "$src"
}

prefixes=$gtest_prefix
if [ "$mode" = qt-core ]; then
    # Qt Core alone: what the serial port and compass-log need.
    qt_version=$(upstream_version qt6-base-dev)
    qt_prefix=$cache/qt-core-$qt_version
    if [ ! -e "$qt_prefix/.complete" ]; then
        src=$(debian_source qt6-base qt6-base-dev)
        rm -rf "$cache/build/qt-core-$qt_version" "$qt_prefix"
        cmake -S "$src" -B "$cache/build/qt-core-$qt_version" -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH=/usr \
            -DQT_HOST_PATH_CMAKE_DIR="$(dirname "$(dirname "$(dpkg -L qt6-base-dev | grep -m1 /cmake/Qt6/Qt6Config.cmake)")")" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
            -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_WITH_PCH=OFF \
            -DFEATURE_gui=OFF -DFEATURE_widgets=OFF -DFEATURE_testlib=OFF -DFEATURE_sql=OFF \
            -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
            -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_icu=OFF >/dev/null
        cmake --build "$cache/build/qt-core-$qt_version" -j "$jobs"
        cmake --install "$cache/build/qt-core-$qt_version" >/dev/null
        touch "$qt_prefix/.complete"
        rm -rf "$cache/build/qt-core-$qt_version"
    fi
    prefixes="$qt_prefix;$gtest_prefix"
elif [ "$mode" != no-qt ]; then
    qt_version=$(upstream_version qt6-base-dev)
    qt_prefix=$cache/qt-$qt_version
    if [ ! -e "$qt_prefix/.complete" ]; then
        src=$cache/src/qt6-base-$qt_version
        if [ ! -d "$src" ]; then
            mkdir -p "$cache/src/download"
            (cd "$cache/src/download" && apt-get source -q "qt6-base=$(dpkg-query -W -f='${Version}' qt6-base-dev)")
            mv "$cache/src/download"/qt6-base-*/ "$src"
            rm -rf "$cache/src/download"
        fi
        rm -rf "$cache/build/qt-$qt_version" "$qt_prefix"
        # What the programs use: Core, Gui, Widgets, Test, the windows and
        # offscreen platforms. Debian's source lacks wintab.h (tablet
        # events); OpenGL stays on, as the windows platform of this version
        # does not build without it.
        cmake -S "$src" -B "$cache/build/qt-$qt_version" -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH=/usr \
            -DQT_HOST_PATH_CMAKE_DIR="$(dirname "$(dirname "$(dpkg -L qt6-base-dev | grep -m1 /cmake/Qt6/Qt6Config.cmake)")")" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
            -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_WITH_PCH=OFF \
            -DFEATURE_tabletevent=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF \
            -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF \
            -DFEATURE_xml=OFF -DFEATURE_icu=OFF -DFEATURE_opengl=ON
        cmake --build "$cache/build/qt-$qt_version" -j "$jobs"
        cmake --install "$cache/build/qt-$qt_version" >/dev/null
        touch "$qt_prefix/.complete"
        rm -rf "$cache/build/qt-$qt_version"
    fi
    prefixes="$qt_prefix;$gtest_prefix"
fi

# libmosquitto, the client library alone, linked into compass-log.exe.
if [ "$mode" = qt-core ] || [ "$mode" = all ]; then
    mosquitto_version=$(upstream_version libmosquitto-dev)
    mosquitto_prefix=$cache/mosquitto-$mosquitto_version
    if [ ! -e "$mosquitto_prefix/.complete" ]; then
        src=$(debian_source mosquitto libmosquitto-dev)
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
    prefixes="$prefixes;$mosquitto_prefix"
fi
flock -u 9
[ "$mode" = qt-only ] && exit 0

build=${COMPASS_WINDOWS_BUILD:-build-windows}
qt_option=ON
qt_core_option=OFF
[ "$mode" = no-qt ] && qt_option=OFF
[ "$mode" = qt-core ] && qt_option=OFF qt_core_option=ON
# Eigen and nlohmann's JSON are headers only: the host's serve.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCOMPASS_WINDOWS_PREFIXES="$prefixes" -DCMAKE_PREFIX_PATH="$prefixes" \
    -DEigen3_DIR=/usr/share/eigen3/cmake -Dnlohmann_json_DIR=/usr/share/cmake/nlohmann_json \
    -DCMAKE_BUILD_TYPE=Release \
    -DCOMPASS_WERROR=ON -DCOMPASS_BUILD_BENCHMARKS=OFF -DCOMPASS_WITH_QT=$qt_option \
    -DCOMPASS_WITH_QT_CORE=$qt_core_option >/dev/null
cmake --build "$build" -j "$jobs"
