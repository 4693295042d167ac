#pragma once
// Benchmarks that main registers: their names come from the corpus, which is
// built at run time, so they are made in main rather than while static
// objects are initialised.

namespace dovrel::bench {

// Explode and implode, ours and StormLib's, on every corpus item.
void RegisterCodecBenchmarks();

}  // namespace dovrel::bench
