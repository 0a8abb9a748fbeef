# Faults and bad input against the real main window.

# Bursts of clicks and closes during every kind of wait, in-process on the offscreen platform with
# the private sound server. The handlers play clips and record while the capture thread draws, so
# it also runs under ThreadSanitizer.
hc_test(test_burst SOURCES test_burst.cpp LIBS hc_test_recording
        LABELS "threads" ENV "QT_QPA_PLATFORM=offscreen;${HC_PULSE_ENV}" FIXTURES pulse)
set_tests_properties(test_burst PROPERTIES RESOURCE_LOCK ${HC_PULSE_LOCK})
