# The Qt side of a console, alike for compass20 and compass25: in the folder
# of console <name>, the window library <name>_window (window/*.cpp on the
# console's plain C++ library <core>, its headers under
# window/include/<name>/window/), the program <name> (main.cpp) with its
# desktop entry and icon, and the window tests <name>_window_tests
# (tests/window/*_test.cpp), which draw offscreen and find compass-sim
# through COMPASS_SIM_PATH.
function(compass_add_console_program name core)
    file(GLOB window_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/window/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/window/include/${name}/window/*.h)
    add_library(${name}_window STATIC ${window_sources})
    compass_target_defaults(${name}_window)
    target_include_directories(${name}_window PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/window/include)
    # console_event_loop: the end signals, which the program and the fault
    # driver around the window hear.
    target_link_libraries(${name}_window PUBLIC ${core} console_widgets console_core_widgets calibration_widgets trend_widgets traffic_widgets device_list_widgets link_serial
                          console_event_loop Qt6::Widgets)
    # The window's icon, the one the desktop entry names.
    qt_add_resources(${name}_window ${name}_icon PREFIX /icons BASE icons
                     FILES icons/${name}.svg)

    add_executable(${name} main.cpp)
    # A window program on Windows: a double click opens the window alone,
    # with no console window beside it. Its texts still reach the console it
    # was started from (platform::writeText).
    if(WIN32)
        set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE ON)
    endif()
    compass_target_defaults(${name})
    target_link_libraries(${name} PRIVATE ${name}_window)
    compass_add_qt_translations(${name})
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${name}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES icons/${name}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

    file(GLOB window_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/window/*_test.cpp)
    # They run compass-sim, a Linux program.
    if(window_tests AND COMPASS_BUILD_TESTS AND COMPASS_POSIX_TOOLS)
        compass_add_test(${name}_window_tests OWN_MAIN
                         SOURCES ${window_tests}
                         LIBS ${name}_window window_test_support
                         PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
        target_compile_definitions(${name}_window_tests PRIVATE
                                   COMPASS_SIM_PATH="$<TARGET_FILE:compass-sim>")
        add_dependencies(${name}_window_tests compass-sim)
    endif()

    # What a screen reader hears of the window (tests/accessibility), on a
    # virtual screen of its own: one test that runs all of its cases.
    file(GLOB accessibility_tests CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/tests/accessibility/*_test.cpp)
    if(accessibility_tests AND COMPASS_BUILD_TESTS AND TARGET accessibility_test_support)
        add_executable(${name}_accessibility_tests ${accessibility_tests})
        compass_target_defaults(${name}_accessibility_tests)
        target_link_libraries(${name}_accessibility_tests PRIVATE ${name}_window
                              accessibility_test_support)
        add_test(NAME ${name}_accessibility
                 COMMAND ${COMPASS_ON_VIRTUAL_SCREEN} $<TARGET_FILE:${name}_accessibility_tests>)
    endif()

    # The desktop entry passes the desktop's own check, hints included.
    find_program(COMPASS_DESKTOP_FILE_VALIDATE desktop-file-validate)
    if(COMPASS_BUILD_TESTS AND COMPASS_DESKTOP_FILE_VALIDATE)
        add_test(NAME ${name}_desktop_entry
                 COMMAND sh -c "out=$(\"$0\" \"$1\" 2>&1); echo \"$out\"; test -z \"$out\""
                         ${COMPASS_DESKTOP_FILE_VALIDATE} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.desktop)
    endif()
endfunction()

# A folder's Qt Widgets library: its headers listed, so that moc sees their
# Q_OBJECT classes, and its tests drawing widgets in the application the
# window tests run in (headless).
function(compass_add_widgets_library name)
    cmake_parse_arguments(ARG "" "HEADERS" "LIBS" ${ARGN})
    compass_add_library(${name} LIBS ${ARG_LIBS})
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/include/${ARG_HEADERS}/*.h)
    target_sources(${name} PRIVATE ${headers})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
    compass_buildable_tests(tests ${tests})
    if(tests AND COMPASS_BUILD_TESTS)
        compass_add_test(${name}_tests OWN_MAIN
                         SOURCES ${tests}
                         LIBS ${name} window_test_support
                         PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
        compass_add_qt_translations(${name}_tests)
        # The same cases on a virtual screen (Xvfb), drawn as on a desktop;
        # a case that takes a screenshot leaves it in screenshots/.
        if(COMPASS_ON_VIRTUAL_SCREEN)
            file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/screenshots)
            add_test(NAME ${name}_on_screen
                     COMMAND ${COMPASS_ON_VIRTUAL_SCREEN} $<TARGET_FILE:${name}_tests>)
            set_tests_properties(${name}_on_screen PROPERTIES ENVIRONMENT
                "QT_QPA_PLATFORM=xcb;COMPASS_SCREENSHOT_DIR=${PROJECT_BINARY_DIR}/screenshots")
        endif()
    endif()
endfunction()
