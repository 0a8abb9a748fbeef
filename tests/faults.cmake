# Faults and bad input against the real main window.

# Bursts of clicks and closes during every kind of wait, in-process on the offscreen platform with
# the private sound server. The handlers play clips and record while the capture thread draws, so
# it also runs under ThreadSanitizer.
hc_test(test_burst SOURCES test_burst.cpp LIBS hc_test_recording
        LABELS "threads" ENV "QT_QPA_PLATFORM=offscreen" SOUND)

# What the window shows, read from screen pixels: the spectrum's bars and the channel canvas; and
# the real program's main window worked by control name.
add_library(hc_test_window_view STATIC support/window_view.cpp support/window_view.h
                                       support/main_window_on_screen.cpp
                                       support/main_window_on_screen.h)
target_include_directories(hc_test_window_view PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(hc_test_window_view PUBLIC hc_test_screen hc_picture hc_assets)
hc_warnings(hc_test_window_view)

# The real program on the private screen while the fixture's server is killed and started again
# under it, and while the default microphone changes. Every test leaves the server running and
# warm.
hc_test(test_server_faults_e2e SOURCES test_server_faults_e2e.cpp
        LIBS hc_test_window_view hc_test_sound LABELS "e2e" SCREEN SOUND)
target_compile_definitions(test_server_faults_e2e PRIVATE HC_PROGRAM_PATH="$<TARGET_FILE:headset-check>")
add_dependencies(test_server_faults_e2e headset-check)

# The real program on the private screen with a temporary folder where abc.wav cannot be written,
# and bursts of clicks followed by closing during a wait.
hc_test(test_input_faults_e2e SOURCES test_input_faults_e2e.cpp
        LIBS hc_test_window_view hc_test_sound LABELS "e2e" SCREEN SOUND)
target_compile_definitions(test_input_faults_e2e PRIVATE HC_PROGRAM_PATH="$<TARGET_FILE:headset-check>")
add_dependencies(test_input_faults_e2e headset-check)

# Every message box of the real program looked at as it opens, on a bare screen and under a window
# manager: its text drawn.
hc_test(test_boxes_e2e SOURCES test_boxes_e2e.cpp
        LIBS hc_test_window_view hc_test_sound LABELS "e2e" SCREEN SOUND pulseaudio pipewire)
target_compile_definitions(test_boxes_e2e PRIVATE HC_PROGRAM_PATH="$<TARGET_FILE:headset-check>")
add_dependencies(test_boxes_e2e headset-check)
