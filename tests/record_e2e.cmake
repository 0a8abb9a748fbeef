# End-to-end tests of the real program on the private screen and sound server.

# The record-and-playback test of the real program on the virtual screen: a tone fed as the
# microphone, the window clicked like a user would, the saved file and the speakers read back.
hc_test(test_record_e2e SOURCES test_record_e2e.cpp support/button_face.cpp support/button_face.h
        LIBS hc_test_window_view hc_test_sound hc_window_definition Qt6::Widgets
        LABELS "e2e" SCREEN SOUND pulseaudio pipewire WHOLE)
target_compile_definitions(test_record_e2e PRIVATE HC_PROGRAM_PATH="$<TARGET_FILE:headset-check>")
add_dependencies(test_record_e2e headset-check)
