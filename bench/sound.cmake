# Benchmarks of the sound layer.
hc_bench(bench_sound SOURCES bench_sound.cpp LIBS hc_sound hc_test_sound PkgConfig::PULSE)
