# Benchmarks of the sound layer.
