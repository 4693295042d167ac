// Our encoder: the code tables it is built on, round trips through our
// decoder, and the format's limits on what it may emit, checked by a slow
// bit-by-bit token reader written straight from the code tables.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "ImplodeSamples.h"
#include "authoring/Implode.h"
#include "format/ImplodeCodes.h"
#include "store/Explode.h"

namespace dovrel::authoring {
namespace {

using namespace format::implode;
using testing::Bytes;
using testing::ExplodeBytes;
using testing::SampleInputs;

// Writes the low `bits` bits of a code, highest first, keeping leading zeros: code 5 in 3 bits
// gives "101" and code 0 in 7 bits gives "0000000".
std::string CodeString(uint16_t code, uint8_t bits) {
  std::string s;
  for (int i = bits - 1; i >= 0; --i) {
    s += ((code >> i) & 1) != 0 ? '1' : '0';
  }
  return s;
}

TEST(ImplodeCodes, LengthCodesAsTabled) {
  const std::array<const char*, 16> expected = {"101",    "11",     "100",     "011",    "0101",  "0100",
                                                "0011",   "00101",  "00100",   "00011",  "00010", "000011",
                                                "000010", "000001", "0000001", "0000000"};
  const auto codes = CanonicalCodes(kLengthCodeBits);
  for (size_t s = 0; s < 16; ++s) {
    EXPECT_EQ(CodeString(codes[s], kLengthCodeBits[s]), expected[s]) << "length base " << kLengthBase[s];
  }
}

TEST(ImplodeCodes, DistanceCodesFollowTheRule) {
  const auto codes = CanonicalCodes(kDistanceCodeBits);
  EXPECT_EQ(CodeString(codes[0], kDistanceCodeBits[0]), "11");
  EXPECT_EQ(CodeString(codes[1], kDistanceCodeBits[1]), "1011");
  EXPECT_EQ(CodeString(codes[2], kDistanceCodeBits[2]), "1010");
  // Within each run of H the code falls by one per step: 19 to 16 for H 3 to 6, 31 to 17 up to 21,
  // 33 to 8 up to 47, then 15 to 0.
  for (uint32_t h = 3; h < 64; ++h) {
    const uint32_t expected = h <= 6    ? 19 - (h - 3)
                              : h <= 21 ? 31 - (h - 7)
                              : h <= 47 ? 33 - (h - 22)
                                        : 63 - h;
    EXPECT_EQ(codes[h], expected) << "H " << h;
  }
}

TEST(ImplodeCodes, AsciiSpotChecks) {
  const auto codes = CanonicalCodes(kAsciiCodeBits);
  const std::pair<uint8_t, const char*> checks[] = {
      {' ', "1111"},     {'e', "11011"},        {'A', "100011"},         {'\n', "0100011"},
      {'\r', "0100010"}, {0x00, "00001001001"}, {0xFF, "0000000000000"},
  };
  for (const auto& [byte, code] : checks) {
    EXPECT_EQ(CodeString(codes[byte], kAsciiCodeBits[byte]), code) << "byte " << int{byte};
  }
}

// Each table must be a complete prefix code, or the decoder's tables would
// hold gaps and the encoder would send ambiguous bits.
TEST(ImplodeCodes, TablesAreCompletePrefixCodes) {
  // A code of b bits takes up 1/2^b of all bit strings. Over the 16 length codes that is 1/4 + 3/8
  // + 3/16 + 4/32 + 3/64 + 2/128 = 1. Less would leave strings that no code starts, and more is
  // impossible for a prefix code.
  auto kraft = [](const auto& bits) {
    double sum = 0;
    for (uint8_t b : bits) {
      sum += 1.0 / static_cast<double>(1u << b);
    }
    return sum;
  };
  EXPECT_DOUBLE_EQ(kraft(kLengthCodeBits), 1.0);
  EXPECT_DOUBLE_EQ(kraft(kDistanceCodeBits), 1.0);
  EXPECT_DOUBLE_EQ(kraft(kAsciiCodeBits), 1.0);
}

// A token reader independent of the decoder: one bit at a time, matching
// codes as strings.
struct Token {
  uint32_t length;  // 1 for a literal
  uint32_t distance;
};

// Keeps a reference to the stream, which must outlive the reader; the tokens are returned by value
// and do not depend on it. Running out of bits or matching no code records a failure and then
// throws, as there is no token to go on with.
class TokenReader {
 public:
  explicit TokenReader(const Bytes& stream) : stream_(stream) {}

  // All tokens up to the end code; fails the test on bad bits.
  std::vector<Token> ReadAll() {
    std::vector<Token> tokens;
    const uint32_t coding = stream_.at(0);
    const uint32_t d = stream_.at(1);
    // Positions count bits from the start of the stream, so 16 skips the two header bytes.
    at_ = 16;
    for (;;) {
      if (Bit() == 0) {
        if (coding == 0) {
          Raw(8);
        } else {
          Match(literals_);
        }
        // The byte's value is dropped, since the limits concern lengths and distances alone.
        tokens.push_back({1, 0});
        continue;
      }
      const size_t symbol = Match(lengths_);
      const uint32_t length = kLengthBase[symbol] + Raw(kLengthExtraBits[symbol]);
      if (length == kEndLength) {
        // Only zero bits may follow, to the end of the byte, then nothing.
        while (at_ % 8 != 0) {
          EXPECT_EQ(Bit(), 0u) << "padding";
        }
        EXPECT_EQ(at_ / 8, stream_.size()) << "bytes after the end code";
        return tokens;
      }
      const uint32_t high = static_cast<uint32_t>(Match(distances_));
      // A match of length 2 has just 2 low bits, so it reaches at most (63 << 2) + 3 + 1 = 256
      // back; with d = 6, longer ones reach (63 << 6) + 63 + 1 = 4096.
      const uint32_t lowBits = length == 2 ? 2 : d;
      const uint32_t distance = (high << lowBits) + Raw(lowBits) + 1;
      tokens.push_back({length, distance});
    }
  }

 private:
  uint32_t Bit() {
    if (at_ / 8 >= stream_.size()) {
      ADD_FAILURE() << "stream ends before its end code";
      throw std::out_of_range("stream");
    }
    // Bytes are used from their lowest bit up: bit 18 of the stream is bit 2 of byte 2.
    const uint32_t bit = static_cast<uint32_t>(stream_[at_ / 8] >> (at_ % 8)) & 1u;
    ++at_;
    return bit;
  }
  // Plain numbers come lowest bit first, unlike codes: the bits 0, 1 give 2. A count of 0 reads
  // nothing and gives 0.
  uint32_t Raw(uint32_t count) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i) {
      value |= Bit() << i;
    }
    return value;
  }
  // A code table as strings of its codes, leftmost bit first.
  template <size_t N>
  static std::map<std::string, size_t> Table(const std::array<uint8_t, N>& bits) {
    const auto codes = CanonicalCodes(bits);
    std::map<std::string, size_t> table;
    for (size_t s = 0; s < N; ++s) {
      table.emplace(CodeString(codes[s], bits[s]), s);
    }
    return table;
  }
  // Stops at the first hit, which is right only because no code begins another. The bound of 16 is
  // the width of the uint16_t that holds a code.
  size_t Match(const std::map<std::string, size_t>& table) {
    std::string read;
    while (read.size() < 16) {
      read += Bit() != 0 ? '1' : '0';
      if (const auto found = table.find(read); found != table.end()) {
        return found->second;
      }
    }
    ADD_FAILURE() << "no code matches " << read;
    throw std::out_of_range("code");
  }

  const std::map<std::string, size_t> lengths_ = Table(kLengthCodeBits);
  const std::map<std::string, size_t> distances_ = Table(kDistanceCodeBits);
  const std::map<std::string, size_t> literals_ = Table(kAsciiCodeBits);
  const Bytes& stream_;
  size_t at_ = 0;
};

class ImplodeRoundTrip : public ::testing::TestWithParam<std::tuple<LiteralCoding, uint32_t, ImplodeEffort>> {
};

TEST_P(ImplodeRoundTrip, DecodesToTheInputWithinTheFormatsLimits) {
  const auto [coding, dictionarySize, effort] = GetParam();
  for (const auto& input : SampleInputs()) {
    const Bytes stream = Implode(input.bytes, {coding, dictionarySize, effort});
    // Two header bytes and a 16-bit end code make 4 the least size; stopping here also keeps the
    // index reads below in range.
    ASSERT_GE(stream.size(), 4u) << input.name;
    EXPECT_EQ(stream[0], static_cast<uint8_t>(coding)) << input.name;
    EXPECT_EQ(DictionarySize(stream[1]), dictionarySize) << input.name;

    store::ExplodeStatus status;
    EXPECT_EQ(ExplodeBytes(stream, &status), input.bytes) << input.name;
    EXPECT_EQ(status, store::ExplodeStatus::kOk) << input.name;

    size_t produced = 0;
    for (const Token& token : TokenReader(stream).ReadAll()) {
      if (token.length > 1) {
        EXPECT_LE(token.length, kMaxLength) << input.name;
        EXPECT_LE(token.distance, token.length == 2 ? kMaxShortDistance : dictionarySize) << input.name;
        // `produced` counts the bytes before this token, so a match may not reach back past the
        // start of the output.
        EXPECT_LE(token.distance, produced) << input.name;
      }
      produced += token.length;
    }
    EXPECT_EQ(produced, input.bytes.size()) << input.name;
  }
}

// Gives names such as Ascii4096Best. GoogleTest wants them unique and free of punctuation, so the
// parts are joined without separators.
std::string SettingsName(const ::testing::TestParamInfo<ImplodeRoundTrip::ParamType>& test) {
  const LiteralCoding coding = std::get<0>(test.param);
  const ImplodeEffort effort = std::get<2>(test.param);
  return std::string(coding == LiteralCoding::kAscii ? "Ascii" : "Binary") +
         std::to_string(std::get<1>(test.param)) + (effort == ImplodeEffort::kBest ? "Best" : "Fast");
}

INSTANTIATE_TEST_SUITE_P(AllSettings, ImplodeRoundTrip,
                         ::testing::Combine(::testing::Values(LiteralCoding::kBinary, LiteralCoding::kAscii),
                                            ::testing::Values(1024u, 2048u, 4096u),
                                            ::testing::Values(ImplodeEffort::kFast, ImplodeEffort::kBest)),
                         SettingsName);

// The farthest token of each kind, where a code's last distance codes and
// low bits meet: a pair 256 bytes back (every other pair of the input is
// new) and a repeat a whole dictionary back (random bytes before it).
TEST_P(ImplodeRoundTrip, CodesTheFarthestPairAndTheFarthestRepeat) {
  const auto [coding, dictionarySize, effort] = GetParam();
  Bytes pair(256);
  for (size_t i = 0; i < pair.size(); ++i) {
    pair[i] = static_cast<uint8_t>(i);
  }
  pair.insert(pair.end(), {0, 1});
  Bytes repeat(dictionarySize);
  uint32_t state = 11;
  for (auto& b : repeat) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(state >> 24);
  }
  repeat.insert(repeat.end(), repeat.begin(), repeat.begin() + 20);
  struct Case {
    const char* name;
    const Bytes& input;
    Token last;
  };
  for (const Case& c : {Case{"pair", pair, {2, 256}}, Case{"repeat", repeat, {20, dictionarySize}}}) {
    const Bytes stream = Implode(c.input, {coding, dictionarySize, effort});
    store::ExplodeStatus status;
    EXPECT_EQ(ExplodeBytes(stream, &status), c.input) << c.name;
    const std::vector<Token> tokens = TokenReader(stream).ReadAll();
    ASSERT_FALSE(tokens.empty()) << c.name;
    EXPECT_EQ(tokens.back().length, c.last.length) << c.name;
    EXPECT_EQ(tokens.back().distance, c.last.distance) << c.name;
  }
}

TEST(Implode, EmptyInputIsTheBareEndCode) {
  // After the header, 0x01 read lowest bit first is the match flag and the seven zeros of the last
  // length code; 0xFF is its eight extra bits.
  EXPECT_EQ(Implode({}, {LiteralCoding::kBinary, 4096}), (Bytes{0x00, 0x06, 0x01, 0xFF}));
  const Bytes a = {'A'};
  // 0xE2 read lowest bit first is flag 0, the code 100011 for 'A' and the end code's flag; 0x80
  // holds seven zeros and the first extra bit, 0x7F the other seven and one padding bit.
  EXPECT_EQ(Implode(a, {LiteralCoding::kAscii, 1024}), (Bytes{0x01, 0x04, 0xE2, 0x80, 0x7F}));
}

// The parse weighs exact bit costs: a long run costs one 24-bit match per
// 518 bytes, and incompressible bytes no more than their literals.
TEST(Implode, SizeBounds) {
  // The 24 bits are a flag, 7 code and 8 extra bits for the length, then a 2-bit code and 6 low
  // bits for distance 1. Two literals, 194 matches, the end code and rounding up allow 2 + 4697 /
  // 8 = 589 bytes.
  EXPECT_LE(Implode(Bytes(100000, 7)).size(), 2 + (2 * 9 + (100000 / 518 + 1) * 24 + 16 + 7) / 8);
  Bytes noise(30000);
  uint32_t state = 5;
  for (auto& b : noise) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(state >> 24);
  }
  // A literal costs its flag and 8 raw bits, so the limit here is 33754 bytes.
  EXPECT_LE(Implode(noise).size(), 2 + (noise.size() * 9 + 16 + 7) / 8);
}

TEST(Implode, RefusesOtherDictionarySizes) {
  const Bytes a = {1, 2, 3};
  for (uint32_t size : {0u, 512u, 1000u, 8192u}) {
    EXPECT_THROW(Implode(a, {LiteralCoding::kBinary, size}), std::invalid_argument) << size;
  }
}

}  // namespace
}  // namespace dovrel::authoring
