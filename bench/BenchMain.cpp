// The one entry point of dovrel_bench. Benchmarks with fixed names register
// themselves with BENCHMARK; those named from the corpus are registered here.
#include <benchmark/benchmark.h>

#include "Registrations.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  dovrel::bench::RegisterCodecBenchmarks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
