# The device choice: the command line, the context menu and the devices named in the status bar.

# The real program's command line, run without a screen: answers, mistakes, the device listing.
hc_test(test_command_line SOURCES test_command_line.cpp LIBS hc_app hc_test_sound LABELS "e2e"
        SOUND)
target_compile_definitions(test_command_line PRIVATE
    HC_PROGRAM_PATH="$<TARGET_FILE:headset-check>"
    HC_PROJECT_VERSION="${PROJECT_VERSION}"
    HC_MANUAL_PAGE="${HC_MANUAL_PAGE}")
add_dependencies(test_command_line headset-check hc_manual_page)

# The device choice in-process with the real main window on the offscreen platform.
hc_test(test_device_choice SOURCES test_device_choice.cpp LIBS hc_app hc_test_sound Qt6::Widgets
        LABELS "threads" ENV "QT_QPA_PLATFORM=offscreen" SOUND)

# The real program on the virtual screen with a headset plugged in beside the rig's devices.
hc_test(test_devices_e2e SOURCES test_devices_e2e.cpp LIBS hc_test_screen hc_test_sound
        LABELS "e2e" SCREEN SOUND pulseaudio pipewire)
target_compile_definitions(test_devices_e2e PRIVATE HC_PROGRAM_PATH="$<TARGET_FILE:headset-check>")
add_dependencies(test_devices_e2e headset-check)

# The device listing for scripts, read by a JSON parser, on both servers.
hc_test(test_listing_e2e SOURCES test_listing_e2e.cpp LIBS hc_test_sound
        LABELS "e2e" SOUND pulseaudio pipewire)
target_compile_definitions(test_listing_e2e PRIVATE HC_PROGRAM_PATH="$<TARGET_FILE:headset-check>")
add_dependencies(test_listing_e2e headset-check)
