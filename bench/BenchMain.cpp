// The one entry point of dovrel_bench; every bench/*.cpp registers its own
// benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
