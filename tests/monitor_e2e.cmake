# End-to-end tests of the real program on the private screen and sound server.

# Live capture in-process: the real main window on the offscreen platform against the private
# server (its no-device case points its own connection at an address that leads nowhere).
hc_test(test_capture SOURCES test_capture.cpp LIBS hc_app hc_test_sound Qt6::Widgets
        LABELS "threads" ENV "QT_QPA_PLATFORM=offscreen" SOUND)

# The live monitor of the real program on the virtual screen, a tone fed as the microphone.
hc_test(test_monitor_e2e SOURCES test_monitor_e2e.cpp LIBS hc_test_screen hc_test_sound
        LABELS "e2e" SCREEN SOUND pulseaudio pipewire)
target_compile_definitions(test_monitor_e2e PRIVATE HC_PROGRAM_PATH="$<TARGET_FILE:headset-check>")
add_dependencies(test_monitor_e2e headset-check)

# The real program on the virtual screen while its microphone is pulled out and plugged in, the
# speakers playing a tone of their own: the live monitor and the record test never take the
# speakers' monitor for a microphone.
hc_test(test_microphone_e2e SOURCES test_microphone_e2e.cpp
        LIBS hc_test_window_view hc_test_sound LABELS "e2e" SCREEN SOUND pulseaudio pipewire)
target_compile_definitions(test_microphone_e2e PRIVATE HC_PROGRAM_PATH="$<TARGET_FILE:headset-check>")
add_dependencies(test_microphone_e2e headset-check)
