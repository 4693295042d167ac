// Cross-checks with StormLib, an independent implementation of the format:
// its streams decode with our decoder, ours with its decoder, and our
// encoder's output is never larger than its encoder's.

#include <gtest/gtest.h>

#ifdef DOVREL_HAVE_STORMLIB

#include <algorithm>
#include <vector>

#include "ImplodeSamples.h"
#include "StormExports.h"
#include "authoring/Implode.h"

namespace dovrel::codec {
namespace {

using testing::Bytes;

// Larger than either of StormLib's work structures on any platform.
constexpr size_t kStormWorkSize = 65536;

struct StormIo {
  const Bytes* input;
  size_t at = 0;
  Bytes output;
};

unsigned int StormRead(char* buf, unsigned int* size, void* param) {
  auto* io = static_cast<StormIo*>(param);
  const size_t n = std::min<size_t>(*size, io->input->size() - io->at);
  std::copy_n(io->input->begin() + static_cast<std::ptrdiff_t>(io->at), n, buf);
  io->at += n;
  return static_cast<unsigned int>(n);
}

void StormWrite(char* buf, unsigned int* size, void* param) {
  auto* io = static_cast<StormIo*>(param);
  const auto* bytes = reinterpret_cast<const uint8_t*>(buf);
  io->output.insert(io->output.end(), bytes, bytes + *size);
}

Bytes StormImplode(const Bytes& input, LiteralCoding coding, uint32_t dictionarySize) {
  StormIo io{&input, 0, {}};
  std::vector<char> work(kStormWorkSize);
  unsigned int type = static_cast<unsigned int>(coding);
  unsigned int size = dictionarySize;
  EXPECT_EQ(implode(StormRead, StormWrite, work.data(), &io, &type, &size), 0u);
  return io.output;
}

Bytes StormExplode(const Bytes& stream, unsigned int* status) {
  StormIo io{&stream, 0, {}};
  std::vector<char> work(kStormWorkSize);
  *status = explode(StormRead, StormWrite, work.data(), &io);
  return io.output;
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
    EXPECT_LE(Implode(input.bytes, {coding, dictionarySize}).size(),
              StormImplode(input.bytes, coding, dictionarySize).size())
        << input.name;
  }
}

INSTANTIATE_TEST_SUITE_P(AllSettings, StormCrossCheck,
                         ::testing::Combine(::testing::Values(LiteralCoding::kBinary, LiteralCoding::kAscii),
                                            ::testing::Values(1024u, 2048u, 4096u)),
                         testing::SettingsName);

}  // namespace
}  // namespace dovrel::codec

#endif  // DOVREL_HAVE_STORMLIB
