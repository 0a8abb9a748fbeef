# The speakers checked through the microphone: the judgement of synthetic recordings.
hc_test(test_speaker_check SOURCES test_speaker_check.cpp LIBS hc_speaker_check)

# The delay line of the speaker rigs (tests/fixtures/speaker-loop), also used by
# scripts/measure-speakers.
add_executable(hc_delay_line support/delay_line.cpp)
hc_warnings(hc_delay_line)
