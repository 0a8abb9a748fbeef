# Tests of the application shell, the window and the channel test.
hc_test(test_window_definition SOURCES test_window_definition.cpp LIBS hc_window_definition)
target_compile_definitions(test_window_definition PRIVATE HC_PROJECT_VERSION="${PROJECT_VERSION}")

# The real main window in-process on the offscreen platform, against the private sound server.
hc_test(test_channel_test SOURCES test_channel_test.cpp LIBS hc_app Qt6::Widgets
        LABELS "threads" ENV "QT_QPA_PLATFORM=offscreen" SOUND TIMING)
