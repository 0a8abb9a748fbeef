# End-to-end tests of the real program on the private screen and sound server.
#
# The program plays its channel test from start-up, so every test that launches it takes the
# speakers' lock, whether it listens or not; holding it also keeps two such programs from lying
# on top of each other on the shared screen.
hc_test(test_window_e2e SOURCES test_window_e2e.cpp
        LIBS hc_test_window_view hc_test_sound hc_window_definition hc_assets
        LABELS "e2e" ENV "${HC_X_ENV};${HC_PULSE_ENV}" FIXTURES "xvfb;pulse")
target_compile_definitions(test_window_e2e PRIVATE HC_PROGRAM_PATH="$<TARGET_FILE:headset-check>")
add_dependencies(test_window_e2e headset-check)
set_tests_properties(test_window_e2e PROPERTIES RESOURCE_LOCK ${HC_PULSE_LOCK})
