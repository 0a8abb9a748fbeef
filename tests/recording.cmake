# Tests of the record-and-playback test.
hc_test(test_record_text SOURCES test_record_text.cpp LIBS hc_recording_text LABELS recording)

# The real main window in-process, on the offscreen platform, with the test's own temp folder.
add_library(hc_test_recording STATIC test_record_support.cpp test_record_support.h)
target_include_directories(hc_test_recording PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(hc_test_recording PUBLIC hc_app hc_test_sound Qt6::Widgets GTest::gtest)
hc_warnings(hc_test_recording)

hc_test(test_record_playback SOURCES test_record_playback.cpp LIBS hc_test_recording
        LABELS recording ENV "QT_QPA_PLATFORM=offscreen" SOUND)

hc_test(test_record_no_server SOURCES test_record_no_server.cpp LIBS hc_test_recording
        LABELS recording
        ENV "QT_QPA_PLATFORM=offscreen;PULSE_SERVER=unix:${CMAKE_CURRENT_BINARY_DIR}/no-such-server/native")
