# Tests of the application shell, the window and the channel test.
