# Tests of the record-and-playback test.
