# The microphone's level and verdict: the pure meter, the window's status line and the
# command-line check.
hc_test(test_level SOURCES test_level.cpp LIBS hc_level)
