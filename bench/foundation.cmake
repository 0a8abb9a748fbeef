# Benchmarks of the foundation.
