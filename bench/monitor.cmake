# Benchmarks of the live monitor.
hc_bench(bench_monitor SOURCES bench_monitor.cpp LIBS hc_monitor_draw PkgConfig::FFTW3)
# The live level's cost per block beside the notification's own.
hc_bench(bench_level SOURCES bench_level.cpp LIBS hc_monitor_draw)
