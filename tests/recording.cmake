# Tests of the record-and-playback test.
hc_test(test_record_text SOURCES test_record_text.cpp LIBS hc_recording_text LABELS recording)
