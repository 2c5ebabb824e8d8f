# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the POSIX
# threads variant, which std::thread needs). Used for Qt, GoogleTest and the
# project alike; COMPASS_WINDOWS_PREFIXES lists the folders the Windows
# libraries were installed into (Qt, GoogleTest), searched before the
# compiler's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(compass_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${compass_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${compass_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${compass_mingw}-windres)

# Cached so that try_compile projects, which read the toolchain again, see it.
set(COMPASS_WINDOWS_PREFIXES "" CACHE STRING "Folders holding the Windows builds of Qt and GoogleTest")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES COMPASS_WINDOWS_PREFIXES)
set(CMAKE_FIND_ROOT_PATH ${COMPASS_WINDOWS_PREFIXES} /usr/${compass_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run under Wine (test discovery, for one).
find_program(COMPASS_WINE NAMES wine wine64)
if(COMPASS_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${COMPASS_WINE})
endif()
