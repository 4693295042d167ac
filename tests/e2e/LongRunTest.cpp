// The long run, short: a random walk through every screen for three
// minutes of virtual time, with the extended-memory blocks and the heap
// sampled each minute. bench/long-run runs the same walk for an hour (it sets
// DOVREL_LONG_RUN_MINUTES and, for the demo issue, DOVREL_LONG_RUN_DATA).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/LongRun.h"
#include "support/IssueFixtures.h"
#include "support/IssueVariants.h"

namespace dovrel::testing {
namespace {

// What a leak would have to stay under to go unseen over the run: less than
// one text block a minute over an hour.
constexpr uint64_t kHeapDriftBytes = 16 * 1024;

uint64_t Minutes() {
  const char* text = std::getenv("DOVREL_LONG_RUN_MINUTES");
  return text != nullptr ? std::strtoull(text, nullptr, 10) : 3;
}

std::vector<uint8_t> FileNamedBy(const char* variable) {
  const char* path = std::getenv(variable);
  if (path == nullptr || *path == '\0') {
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LongRun, AWalkThroughEveryScreenStaysFlat) {
  const uint64_t minutes = Minutes();
  const bool given = std::getenv("DOVREL_LONG_RUN_DATA") != nullptr;
  const std::vector<uint8_t> file = given ? FileNamedBy("DOVREL_LONG_RUN_DATA") : SmallBuilt().file;
  ASSERT_FALSE(file.empty()) << "no data file at DOVREL_LONG_RUN_DATA";
  TempDir dir;
  const LongRunResult result =
      RunLongWalk(dir.Path(), file, FileNamedBy("DOVREL_LONG_RUN_MODULE"), minutes * 60000, 4);
  std::cout << DescribeLongRun(result);

  EXPECT_EQ(result.exitCode, 0) << result.console;
  EXPECT_GE(result.virtualMs, minutes * 60000);
  EXPECT_GE(result.screensOpened, minutes * 2) << "the walk fell out of step";
  // Minute 0 holds the start-up (the picture copy's scratch rows, say, are
  // taken at the first full picture and kept), the last one the shutdown;
  // every minute between is compared with the first whole one.
  ASSERT_GE(result.samples.size(), 4U);
  const LongRunSample& first = result.samples[1];
  for (size_t i = 1; i + 1 < result.samples.size(); ++i) {
    const LongRunSample& s = result.samples[i];
    SCOPED_TRACE("minute " + std::to_string(s.minute));
    EXPECT_EQ(s.liveBlocks, 1U) << "only the store between screens";
    EXPECT_EQ(s.storeKbUsed, first.storeKbUsed);
    EXPECT_LE(s.heapBytes, first.heapBytes + kHeapDriftBytes);
  }
}

// Midnight passes in the middle of the walk: the time of day starts again
// at 0, and the page turns must keep their pace (a frame delay measured
// across midnight would otherwise be about 32 s a step and the walk would
// run far past its time).
TEST(LongRun, AWalkAcrossMidnightKeepsItsPace) {
  TempDir dir;
  const LongRunResult result = RunLongWalk(dir.Path(), SmallBuilt().file, {}, 3 * 60000, 7, "23:58:30.00");
  EXPECT_EQ(result.exitCode, 0) << result.console;
  EXPECT_LT(result.virtualMs, 5U * 60000U) << DescribeLongRun(result);
  EXPECT_GE(result.screensOpened, 6U) << DescribeLongRun(result);
}

}  // namespace
}  // namespace dovrel::testing
