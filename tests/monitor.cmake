# Tests of the live monitor.
hc_test(test_trace SOURCES test_trace.cpp LIBS hc_monitor_draw)
hc_test(test_band_bars SOURCES test_band_bars.cpp LIBS hc_monitor_draw hc_assets)
