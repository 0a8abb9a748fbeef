# Benchmarks of the running program.
add_executable(bare_window bare_window.cpp)
target_link_libraries(bare_window PRIVATE Qt6::Widgets)
hc_warnings(bare_window)
add_executable(bench_startup bench_startup.cpp)
target_link_libraries(bench_startup PRIVATE hc_test_screen)
target_include_directories(bench_startup PRIVATE ${PROJECT_SOURCE_DIR})
hc_warnings(bench_startup)
