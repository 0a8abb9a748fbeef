# End-to-end tests of the real program on a private screen and sound server. They time the
# channel cycle's steps on the speakers and on the canvas.
hc_test(test_window_e2e SOURCES test_window_e2e.cpp support/button_face.cpp support/button_face.h
        LIBS hc_test_window_view hc_test_sound hc_window_definition hc_assets Qt6::Widgets
        LABELS "e2e" SCREEN SOUND TIMING)
target_compile_definitions(test_window_e2e PRIVATE HC_PROGRAM_PATH="$<TARGET_FILE:headset-check>")
add_dependencies(test_window_e2e headset-check)

# The window under an English, a Chinese and the C locale: captions on the screen and the voice on
# the speakers.
hc_test(test_language_e2e SOURCES test_language_e2e.cpp support/button_face.cpp
                                  support/button_face.h
        LIBS hc_test_window_view hc_test_sound hc_window_definition hc_assets hc_wav Qt6::Widgets
        LABELS "e2e" SCREEN SOUND)
target_compile_definitions(test_language_e2e PRIVATE HC_PROGRAM_PATH="$<TARGET_FILE:headset-check>")
add_dependencies(test_language_e2e headset-check)
