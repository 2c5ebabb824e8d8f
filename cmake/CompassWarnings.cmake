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
    # Cases are listed when ctest runs, in the test environment (offscreen Qt).
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ${ARG_PROPERTIES})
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
    if(tests AND COMPASS_BUILD_TESTS)
        compass_add_test(${name} SOURCES ${tests} LIBS ${ARG_LIBS} PROPERTIES ${ARG_PROPERTIES})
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
