# Tests of the sound layer, and the private sound server other tests use.
#
# The `pulse` fixture runs a PulseAudio daemon of this build tree's own (runtime files under
# <build>/tests/pulse), never the user's session server. Tests that need it use:
#   FIXTURES pulse, ENV ${HC_PULSE_ENV}, and RESOURCE_LOCK ${HC_PULSE_LOCK} when they play into
#   the speakers or listen to the microphone, since those are shared by every such test.
set(HC_PULSE_DIR ${CMAKE_CURRENT_BINARY_DIR}/pulse)
set(HC_PULSE_LOCK pulse-audio)
execute_process(COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/pulse-env ${HC_PULSE_DIR}
                OUTPUT_VARIABLE hc_pulse_env_lines OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" HC_PULSE_ENV "${hc_pulse_env_lines}")

add_test(NAME pulse_start COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/pulse-start ${HC_PULSE_DIR})
add_test(NAME pulse_stop COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/pulse-stop ${HC_PULSE_DIR})
set_tests_properties(pulse_start PROPERTIES FIXTURES_SETUP pulse TIMEOUT 60)
set_tests_properties(pulse_stop PROPERTIES FIXTURES_CLEANUP pulse TIMEOUT 60)

# Reading back the speakers and feeding the microphone of the private server.
add_library(hc_test_sound STATIC support/sound_rig.cpp support/sound_rig.h)
target_include_directories(hc_test_sound PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(hc_test_sound PUBLIC Threads::Threads)
hc_warnings(hc_test_sound)

# hc_sound_test(<name> SOURCES ... [LABELS ...]): a test against the private server.
function(hc_sound_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LABELS" ${ARGN})
    hc_test(${name} SOURCES ${ARG_SOURCES} LIBS hc_sound hc_test_sound LABELS "${ARG_LABELS}"
            ENV "${HC_PULSE_ENV}" FIXTURES pulse)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${HC_PULSE_LOCK})
endfunction()

hc_test(test_wav SOURCES test_wav.cpp LIBS hc_wav)
hc_sound_test(test_sound SOURCES test_sound.cpp LABELS "threads")
hc_sound_test(test_wave_in SOURCES test_wave_in.cpp LABELS "threads")
# No server at all: the address leads nowhere, and nothing may hang or be started.
hc_test(test_sound_no_server SOURCES test_sound_no_server.cpp LIBS hc_sound LABELS "threads"
        ENV "PULSE_SERVER=unix:${CMAKE_CURRENT_BINARY_DIR}/no-such-server/native")
# The server killed and started again under running streams, and the default source changed:
# the test drives the fixture's own scripts on the fixture's own directory.
# One case runs the real main window in-process on the offscreen platform.
hc_test(test_sound_faults SOURCES test_sound_faults.cpp LIBS hc_sound hc_test_sound
        LABELS "threads;e2e" ENV "QT_QPA_PLATFORM=offscreen;${HC_PULSE_ENV}" FIXTURES pulse)
set_tests_properties(test_sound_faults PROPERTIES RESOURCE_LOCK ${HC_PULSE_LOCK})
target_link_libraries(test_sound_faults PRIVATE hc_wav hc_app Qt6::Widgets)
target_compile_definitions(test_sound_faults PRIVATE
    HC_TEST_PULSE_DIR="${HC_PULSE_DIR}" HC_TEST_FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
