#pragma once
// StormLib's implode and explode over byte vectors, for the tests that
// cross-check ours against it (only where the build found StormLib).

#ifdef DOVREL_HAVE_STORMLIB

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "StormExports.h"

namespace dovrel::testing {

// Larger than either of StormLib's work structures on any platform.
inline constexpr size_t kStormWorkSize = 65536;

struct StormIo {
  const std::vector<uint8_t>* input;
  size_t at = 0;
  std::vector<uint8_t> output;
};

inline unsigned int StormRead(char* buf, unsigned int* size, void* param) {
  auto* io = static_cast<StormIo*>(param);
  const size_t n = std::min<size_t>(*size, io->input->size() - io->at);
  std::copy_n(io->input->begin() + static_cast<std::ptrdiff_t>(io->at), n, buf);
  io->at += n;
  return static_cast<unsigned int>(n);
}

inline void StormWrite(char* buf, unsigned int* size, void* param) {
  auto* io = static_cast<StormIo*>(param);
  const auto* bytes = reinterpret_cast<const uint8_t*>(buf);
  io->output.insert(io->output.end(), bytes, bytes + *size);
}

// type: 0 binary, 1 ASCII literals; dictionarySize 1024, 2048 or 4096.
inline std::vector<uint8_t> StormImplode(const std::vector<uint8_t>& input, unsigned int type,
                                         unsigned int dictionarySize) {
  StormIo io{&input, 0, {}};
  std::vector<char> work(kStormWorkSize);
  EXPECT_EQ(implode(StormRead, StormWrite, work.data(), &io, &type, &dictionarySize), 0u);
  return io.output;
}

inline std::vector<uint8_t> StormExplode(const std::vector<uint8_t>& stream, unsigned int* status) {
  StormIo io{&stream, 0, {}};
  std::vector<char> work(kStormWorkSize);
  *status = explode(StormRead, StormWrite, work.data(), &io);
  return io.output;
}

}  // namespace dovrel::testing

#endif  // DOVREL_HAVE_STORMLIB
