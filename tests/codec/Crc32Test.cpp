/*
 * Checks the CRC-32 against known values, against zlib on pseudo-random data, and when it is
 * computed in pieces.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string_view>
#include <vector>

#include "codec/Crc32.h"

namespace dovrel::codec {
namespace {

// Views the characters without copying them, so the text must outlive the span. The terminating
// zero is not counted.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(Crc32, KnownVectors) {
  const struct {
    std::string_view text;
    uint32_t crc;
  } vectors[] = {
      {"", 0x00000000U},
      {"a", 0xE8B7BE43U},
      {"123456789", 0xCBF43926U},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339U},
  };
  for (const auto& v : vectors) {
    EXPECT_EQ(Crc32(Bytes(v.text)), v.crc) << "'" << v.text << "'";
  }
}

TEST(Crc32, ContinuesARunningCrc) {
  // The result for the first part is passed as the start value for the second, which must give the
  // CRC of "123456789" in one piece.
  EXPECT_EQ(Crc32(Bytes("6789"), Crc32(Bytes("12345"))), 0xCBF43926U);
}

TEST(Crc32, AgreesWithZlib) {
  std::mt19937 random(7);
  for (const size_t length : {size_t{1}, size_t{255}, size_t{768}, size_t{4099}}) {
    std::vector<uint8_t> data(length);
    for (uint8_t& b : data) {
      b = static_cast<uint8_t>(random());
    }
    const uLong expected = crc32(0L, data.data(), static_cast<uInt>(data.size()));
    EXPECT_EQ(Crc32(data), static_cast<uint32_t>(expected)) << "length " << length;
  }
}

}  // namespace
}  // namespace dovrel::codec
