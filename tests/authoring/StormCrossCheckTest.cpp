// Cross-checks with StormLib, an independent implementation of the format:
// its streams decode with our decoder, ours with its decoder, and our
// encoder's output is never larger than its encoder's.

#include <gtest/gtest.h>

#ifdef DOVREL_HAVE_STORMLIB

#include <algorithm>
#include <vector>

#include "ImplodeSamples.h"
#include "authoring/Implode.h"
#include "support/StormLib.h"

namespace dovrel::authoring {
namespace {

using testing::Bytes;
using testing::StormExplode;

Bytes StormImplode(const Bytes& input, LiteralCoding coding, uint32_t dictionarySize) {
  return testing::StormImplode(input, static_cast<unsigned int>(coding), dictionarySize);
}

class StormCrossCheck : public ::testing::TestWithParam<std::tuple<LiteralCoding, uint32_t>> {};

TEST_P(StormCrossCheck, TheirStreamsDecodeWithOurs) {
  const auto [coding, dictionarySize] = GetParam();
  for (const auto& input : testing::SampleInputs()) {
    const Bytes stream = StormImplode(input.bytes, coding, dictionarySize);
    store::ExplodeStatus status;
    EXPECT_EQ(testing::ExplodeBytes(stream, &status), input.bytes) << input.name;
    EXPECT_EQ(status, store::ExplodeStatus::kOk) << input.name;
  }
}

TEST_P(StormCrossCheck, OurStreamsDecodeWithTheirs) {
  const auto [coding, dictionarySize] = GetParam();
  for (const auto& input : testing::SampleInputs()) {
    const Bytes stream = Implode(input.bytes, {coding, dictionarySize});
    if (stream.size() <= 4) {
      continue;  // their decoder refuses a first read of 4 bytes or fewer, valid as it is
    }
    unsigned int status = 1;
    EXPECT_EQ(StormExplode(stream, &status), input.bytes) << input.name;
    EXPECT_EQ(status, 0u) << input.name;
  }
}

TEST_P(StormCrossCheck, OursIsNoLarger) {
  const auto [coding, dictionarySize] = GetParam();
  for (const auto& input : testing::SampleInputs()) {
    const size_t theirs = StormImplode(input.bytes, coding, dictionarySize).size();
    for (const ImplodeEffort effort : {ImplodeEffort::kFast, ImplodeEffort::kBest}) {
      EXPECT_LE(Implode(input.bytes, {coding, dictionarySize, effort}).size(), theirs)
          << input.name << (effort == ImplodeEffort::kBest ? ", best" : ", fast");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllSettings, StormCrossCheck,
                         ::testing::Combine(::testing::Values(LiteralCoding::kBinary, LiteralCoding::kAscii),
                                            ::testing::Values(1024u, 2048u, 4096u)),
                         testing::SettingsName);

}  // namespace
}  // namespace dovrel::authoring

#endif  // DOVREL_HAVE_STORMLIB
