# The microphone's level and verdict: the pure meter, the window's status line and the
# command-line check.
hc_test(test_level SOURCES test_level.cpp LIBS hc_level hc_monitor_draw)
# Why there is no sound: the causes from the server's facts beside the verdict.
hc_test(test_causes SOURCES test_causes.cpp LIBS hc_causes)

# The command-line check of the real program against the private server's microphone.
hc_test(test_level_check_e2e SOURCES test_level_check_e2e.cpp LIBS hc_test_sound
        LABELS "e2e" SOUND pulseaudio pipewire)
target_compile_definitions(test_level_check_e2e PRIVATE
                           HC_PROGRAM_PATH="$<TARGET_FILE:headset-check>")
add_dependencies(test_level_check_e2e headset-check)

# The window's level part in-process on the offscreen platform, a tone fed as the microphone.
hc_test(test_level_window SOURCES test_level_window.cpp LIBS hc_app hc_test_sound Qt6::Widgets
        LABELS "threads;e2e" ENV "QT_QPA_PLATFORM=offscreen" SOUND)

# The causes of silence and their fixes through the command-line check, on both servers.
hc_test(test_causes_check_e2e SOURCES test_causes_check_e2e.cpp LIBS hc_test_sound
        LABELS "e2e" SOUND pulseaudio pipewire)
target_compile_definitions(test_causes_check_e2e PRIVATE
                           HC_PROGRAM_PATH="$<TARGET_FILE:headset-check>")
add_dependencies(test_causes_check_e2e headset-check)
