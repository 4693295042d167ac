#pragma once
// The fixed code tables of the implode format, shared by our encoder
// (authoring/Implode) and decoder (store/Explode). Each table is given as code
// lengths; the codes follow from them by the format's canonical rule, and a
// "wire" code is that code bit-reversed, ready to be sent or matched least
// significant bit first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dovrel::format::implode {

inline constexpr uint32_t kMinLength = 2;
inline constexpr uint32_t kMaxLength = 518;         // the longest real match
inline constexpr uint32_t kEndLength = 519;         // the end-of-stream code
inline constexpr uint32_t kMaxShortDistance = 256;  // length-2 matches carry 2 low bits

// Length symbols in order of their base.
inline constexpr std::array<uint16_t, 16> kLengthBase = {2,  3,  4,  5,  6,  7,  8,   9,
                                                         10, 12, 16, 24, 40, 72, 136, 264};
inline constexpr std::array<uint8_t, 16> kLengthExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
inline constexpr std::array<uint8_t, 16> kLengthCodeBits = {3, 2, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7};

// Distance symbols: the high part of the distance, 0 to 63.
inline constexpr std::array<uint8_t, 64> kDistanceCodeBits = [] {
  std::array<uint8_t, 64> bits{};
  for (size_t h = 0; h < 64; ++h) {
    bits[h] = h < 1 ? 2 : h < 3 ? 4 : h < 7 ? 5 : h < 22 ? 6 : h < 48 ? 7 : 8;
  }
  return bits;
}();

// Literal code lengths of the ASCII coding, one hex digit per byte value.
inline constexpr std::string_view kAsciiCodeBitsHex =
    "BCCCCCCCC87CC7CC"
    "CCCCCCCCCCDCCCCC"
    "4A8CACA877897678"
    "76777787788CB79B"
    "C676657886B96766"
    "7B66679899B8B9C8"
    "C566656665B75655"
    "6A55558788ABBCCC"
    "DDDDDDDDDDDDDDDD"
    "DDDDDDDDDDDDDDDD"
    "DDDDDDDDDDDDDDDD"
    "CCCCCCCCCCCCCCCC"
    "CCCCCCCCCCCCCCCC"
    "CCCCCCCCCCCCCCCC"
    "DCDDDCDDDCDDDDCD"
    "DDCCCDDDDDDDDDDD";

inline constexpr std::array<uint8_t, 256> kAsciiCodeBits = [] {
  std::array<uint8_t, 256> bits{};
  for (size_t i = 0; i < 256; ++i) {
    const char c = kAsciiCodeBitsHex[i];
    bits[i] = static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  return bits;
}();

inline constexpr uint8_t kMaxLengthCodeBits = 7;
inline constexpr uint8_t kMaxDistanceCodeBits = 8;
inline constexpr uint8_t kMaxAsciiCodeBits = 13;

// Canonical codes: symbols sorted by code length, then by symbol; numbered
// upwards, doubling the counter at each longer length; the code sent is the
// complement of the number, most significant bit first.
template <size_t N>
constexpr std::array<uint16_t, N> CanonicalCodes(const std::array<uint8_t, N>& bits) {
  std::array<uint16_t, N> codes{};
  uint32_t next = 0;
  for (uint32_t length = 1; length <= 16; ++length) {
    for (size_t symbol = 0; symbol < N; ++symbol) {
      if (bits[symbol] == length) {
        codes[symbol] = static_cast<uint16_t>(~next & ((1u << length) - 1));
        ++next;
      }
    }
    next <<= 1;
  }
  return codes;
}

// The same codes bit-reversed: the first bit of the code in bit 0.
template <size_t N>
constexpr std::array<uint16_t, N> WireCodes(const std::array<uint8_t, N>& bits) {
  const std::array<uint16_t, N> codes = CanonicalCodes(bits);
  std::array<uint16_t, N> wire{};
  for (size_t symbol = 0; symbol < N; ++symbol) {
    uint32_t reversed = 0;
    for (uint32_t i = 0; i < bits[symbol]; ++i) {
      reversed |= ((static_cast<uint32_t>(codes[symbol]) >> i) & 1u)
                  << (static_cast<uint32_t>(bits[symbol]) - 1u - i);
    }
    wire[symbol] = static_cast<uint16_t>(reversed);
  }
  return wire;
}

inline constexpr std::array<uint16_t, 16> kLengthWire = WireCodes(kLengthCodeBits);
inline constexpr std::array<uint16_t, 64> kDistanceWire = WireCodes(kDistanceCodeBits);
inline constexpr std::array<uint16_t, 256> kAsciiWire = WireCodes(kAsciiCodeBits);

// Length symbol of every length 0..519 (0 and 1 map to symbol 0, unused).
inline constexpr std::array<uint8_t, kEndLength + 1> kLengthSymbol = [] {
  std::array<uint8_t, kEndLength + 1> symbols{};
  uint8_t symbol = 0;
  for (uint32_t length = kMinLength; length <= kEndLength; ++length) {
    while (symbol + 1 < 16 && kLengthBase[symbol + 1u] <= length) {
      ++symbol;
    }
    symbols[length] = symbol;
  }
  return symbols;
}();

// Dictionary size in bytes from the header's D (4, 5, 6) and back.
inline constexpr uint32_t DictionarySize(uint32_t dictionaryBits) {
  return 64u << dictionaryBits;
}

}  // namespace dovrel::format::implode
