# Benchmarks of the foundation.
hc_bench(bench_fourier SOURCES bench_fourier.cpp LIBS hc_fourier PkgConfig::FFTW3)
