# Benchmarks of the live monitor.
hc_bench(bench_monitor SOURCES bench_monitor.cpp LIBS hc_monitor_draw PkgConfig::FFTW3)
