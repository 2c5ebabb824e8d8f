# Warnings and sanitizers for every target of the project.
function(compass_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion -Wnon-virtual-dtor)
    if(COMPASS_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    if(COMPASS_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined
                                                 -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()

# A GoogleTest executable registered with CTest, one test per case.
function(compass_add_test name)
    # OWN_MAIN: the test brings its own main (a Qt application object, say).
    cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    compass_target_defaults(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest)
    if(NOT ARG_OWN_MAIN)
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    if(CMAKE_CROSSCOMPILING)
        # One test per program: every start of a program under the emulator
        # (Wine) costs more than most of its cases.
        add_test(NAME ${name} COMMAND ${name})
        if(ARG_PROPERTIES)
            set_tests_properties(${name} PROPERTIES ${ARG_PROPERTIES})
        endif()
        compass_set_runtime_path(${name})
    else()
        # Cases are listed when ctest runs, in the test environment (offscreen Qt).
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                             PROPERTIES ${ARG_PROPERTIES})
    endif()
endfunction()

# Under Wine a program finds the compiler's runtime libraries (and Qt's, in
# COMPASS_WINDOWS_PREFIXES) through WINEPATH.
function(compass_set_runtime_path test)
    if(NOT WIN32)
        return()
    endif()
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                    OUTPUT_VARIABLE libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
                    OUTPUT_VARIABLE winpthread OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(libstdcxx_dir ${libstdcxx} DIRECTORY)
    get_filename_component(winpthread_dir ${winpthread} DIRECTORY)
    set(folders ${libstdcxx_dir} ${winpthread_dir})
    foreach(prefix ${COMPASS_WINDOWS_PREFIXES})
        list(APPEND folders ${prefix}/bin)
    endforeach()
    list(JOIN folders "\\;" wine_path)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "WINEPATH=${wine_path}")
    # Wine keeps the host's QT_ variables from Windows programs and passes
    # WINEQT_ ones on without the WINE. Qt's platform plugins (offscreen,
    # windows) from its own folder.
    foreach(prefix ${COMPASS_WINDOWS_PREFIXES})
        if(EXISTS ${prefix}/plugins)
            set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "WINEQT_PLUGIN_PATH=${prefix}/plugins")
        endif()
    endforeach()
    # Offscreen Qt on Windows reads its faces from one folder, not from the
    # system: the free stand-ins, as on a PC without the design faces.
    find_path(COMPASS_STAND_IN_FONTS uming.ttc PATHS /usr/share/fonts/truetype/arphic
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(COMPASS_STAND_IN_FONTS)
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
                     "WINEQT_QPA_FONTDIR=${COMPASS_STAND_IN_FONTS}")
    endif()
endfunction()

# Windows: the Chinese texts of Qt's base in the folder translations beside
# the program, where the consoles look for them, as in the package.
function(compass_add_qt_translations target)
    if(NOT WIN32)
        return()
    endif()
    find_path(COMPASS_QT_TRANSLATIONS qtbase_zh_CN.qm PATHS /usr/share/qt6/translations
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT COMPASS_QT_TRANSLATIONS)
        message(WARNING "Qt's translations (qt6-translations-l10n) are missing: Qt's own texts stay English")
        return()
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
                       COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/translations
                       COMMAND ${CMAKE_COMMAND} -E copy_if_different
                               ${COMPASS_QT_TRANSLATIONS}/qtbase_zh_CN.qm
                               $<TARGET_FILE_DIR:${target}>/translations)
endfunction()

# Of a folder's test sources, the ones this build can run: on Windows none
# that drive POSIX processes, descriptors, pseudo-terminals or the
# simulator or make links (a device tree of links); without Qt none that
# use it.
function(compass_buildable_tests out)
    set(kept)
    foreach(file ${ARGN})
        set(found)
        if(NOT COMPASS_POSIX_TOOLS)
            file(STRINGS ${file} found REGEX
                 "#include [<\"](unistd|fcntl|termios|poll|pwd|grp|signal|sys/[a-z_]+)\\.h[>\"]|#include \"([^\"]*/)?(child_process|pseudo_terminal|simulator_process|as_nobody|fake_system|file_entries)\\.h\"|#include \"sim/|::(setenv|unsetenv)\\(|create_symlink\\(")
        endif()
        if(NOT found AND NOT COMPASS_WITH_QT)
            file(STRINGS ${file} found REGEX "#include <Q")
        endif()
        if(NOT found)
            list(APPEND kept ${file})
        endif()
    endforeach()
    set(${out} ${kept} PARENT_SCOPE)
endfunction()

# The libraries of a test that this build has: a Windows build or one
# without Qt leaves out the POSIX tools and Qt.
function(compass_buildable_libs out)
    set(kept)
    foreach(lib ${ARGN})
        if(COMPASS_POSIX_TOOLS AND COMPASS_WITH_QT)
            list(APPEND kept ${lib})
        elseif(lib MATCHES "^Qt6::")
            if(COMPASS_WITH_QT)
                list(APPEND kept ${lib})
            endif()
        elseif(TARGET ${lib} OR lib MATCHES "::")
            list(APPEND kept ${lib})
        endif()
    endforeach()
    set(${out} ${kept} PARENT_SCOPE)
endfunction()

function(compass_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    compass_target_defaults(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# A folder's library: every src/*.cpp of the folder, headers under include/.
function(compass_add_library name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
    add_library(${name} STATIC ${sources})
    compass_target_defaults(${name})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# One test executable per folder from its tests/*_test.cpp.
function(compass_add_folder_tests name)
    cmake_parse_arguments(ARG "" "" "LIBS;PROPERTIES" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
    compass_buildable_tests(tests ${tests})
    compass_buildable_libs(libs ${ARG_LIBS})
    if(tests AND COMPASS_BUILD_TESTS)
        compass_add_test(${name} SOURCES ${tests} LIBS ${libs} PROPERTIES ${ARG_PROPERTIES})
    endif()
endfunction()

# One benchmark executable per folder from its bench/*_bench.cpp.
function(compass_add_folder_benchmarks name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*_bench.cpp)
    if(benches AND COMPASS_BUILD_BENCHMARKS)
        compass_add_benchmark(${name} SOURCES ${benches} LIBS ${ARG_LIBS})
    endif()
endfunction()
