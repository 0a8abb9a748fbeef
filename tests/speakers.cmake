# The speakers checked through the microphone: the judgement of synthetic recordings.
hc_test(test_speaker_check SOURCES test_speaker_check.cpp LIBS hc_speaker_check)
