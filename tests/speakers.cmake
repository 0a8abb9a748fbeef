# The speakers checked through the microphone: the judgement of synthetic recordings.
hc_test(test_speaker_check SOURCES test_speaker_check.cpp LIBS hc_speaker_check)

# The delay line of the speaker rigs (tests/fixtures/speaker-loop), also used by
# scripts/measure-speakers.
pkg_check_modules(PULSE_SIMPLE REQUIRED IMPORTED_TARGET libpulse-simple)
add_executable(hc_delay_line support/delay_line.cpp)
target_link_libraries(hc_delay_line PRIVATE PkgConfig::PULSE_SIMPLE)
hc_warnings(hc_delay_line)

# The real program's --check --speakers against speaker rigs on both servers.
hc_test(test_speakers_e2e SOURCES test_speakers_e2e.cpp LIBS hc_test_sound
        LABELS "e2e" SOUND pulseaudio pipewire TIMEOUT 240)
target_compile_definitions(test_speakers_e2e PRIVATE
                           HC_PROGRAM_PATH="$<TARGET_FILE:headset-check>"
                           HC_DELAY_LINE_PATH="$<TARGET_FILE:hc_delay_line>")
add_dependencies(test_speakers_e2e headset-check hc_delay_line)

# The recording's grid mended from the server's timing snapshots (no server needed).
hc_test(test_speaker_probe SOURCES test_speaker_probe.cpp LIBS hc_speaker_probe)
