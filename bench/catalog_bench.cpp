// Placeholder until the catalogue benchmark lands.
#include <benchmark/benchmark.h>
BENCHMARK_MAIN();
