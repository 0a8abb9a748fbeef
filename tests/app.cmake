# Tests of the application shell, the window and the channel test.
hc_test(test_window_definition SOURCES test_window_definition.cpp LIBS hc_window_definition)
