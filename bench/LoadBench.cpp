// LoadDataFile of the capacity issue (CapacityIssue.h), loaded into a fresh
// store per iteration.

#include <benchmark/benchmark.h>

#include "CapacityIssue.h"
#include "host/headless/HeadlessHost.h"
#include "store/DataLoader.h"

namespace dovrel::bench {
namespace {

void BM_LoadDataFile(benchmark::State& state) {
  const CapacityIssue file;
  host::headless::HeadlessHost host(host::HostSettings{}, {nullptr, false});
  for ([[maybe_unused]] auto _ : state) {
    store::ExtendedMemory memory(65535);
    store::DataLoader loader(host, memory);
    const store::LoadedIssue issue = loader.LoadDataFile(file.Path().string());
    benchmark::DoNotOptimize(issue.storeHandle);
  }
  // Exploded bytes a second; the counters give the issue's size.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file.TotalSize());
  state.counters["exploded_MB"] = static_cast<double>(file.TotalSize()) / 1e6;
  state.counters["file_MB"] = static_cast<double>(file.FileSize()) / 1e6;
}
// A second at least, as the start-up benchmarks beside it.
BENCHMARK(BM_LoadDataFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace
}  // namespace dovrel::bench
