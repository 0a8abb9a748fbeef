# Benchmarks of the live monitor.
