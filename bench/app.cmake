# Benchmarks of the running program.
add_executable(bare_window bare_window.cpp)
target_link_libraries(bare_window PRIVATE Qt6::Widgets)
hc_warnings(bare_window)
add_executable(block_times block_times.cpp)
hc_warnings(block_times)
add_executable(bare_canvases bare_canvases.cpp)
target_link_libraries(bare_canvases PRIVATE Qt6::Widgets)
hc_warnings(bare_canvases)
add_executable(bench_startup bench_startup.cpp)
target_link_libraries(bench_startup PRIVATE hc_test_screen)
target_include_directories(bench_startup PRIVATE ${PROJECT_SOURCE_DIR})
hc_warnings(bench_startup)
add_executable(bench_steps bench_steps.cpp)
target_link_libraries(bench_steps PRIVATE hc_test_screen hc_test_sound hc_assets)
target_include_directories(bench_steps PRIVATE ${PROJECT_SOURCE_DIR})
hc_warnings(bench_steps)
pkg_check_modules(PULSE_SIMPLE REQUIRED IMPORTED_TARGET libpulse-simple)
add_executable(bench_mic_to_screen bench_mic_to_screen.cpp)
target_link_libraries(bench_mic_to_screen PRIVATE hc_test_window_view hc_test_sound
                                                  PkgConfig::PULSE_SIMPLE)
target_include_directories(bench_mic_to_screen PRIVATE ${PROJECT_SOURCE_DIR})
hc_warnings(bench_mic_to_screen)
# The program as shipped, noting the time of every block its live monitor hands to the displays
# (scripts/measure-monitor's block period); the shipped program itself measures nothing.
add_executable(measured_program measured_program.cpp)
target_link_libraries(measured_program PRIVATE hc_app)
hc_warnings(measured_program)
# The microphone pulled out and plugged in (scripts/measure-mic) and the window's close timed in
# several states (scripts/measure-close), with the tests' own helpers, which report through
# GoogleTest.
find_package(GTest REQUIRED)
foreach(name bench_mic_hotplug bench_close)
    add_executable(${name} ${name}.cpp)
    target_link_libraries(${name} PRIVATE hc_test_window_view hc_test_sound GTest::gtest)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${name} PRIVATE
        HC_TEST_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
    hc_warnings(${name})
endforeach()
