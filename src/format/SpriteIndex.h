#pragma once
// The first 202 bytes of the exploded sprite bank. Sprites are numbered 1..20:
// 1-12 the bottom band's frames, 13-17 the menu highlights, 18 the page
// counter's box; 19 and 20 are not drawn.

#include <array>
#include <cstdint>
#include <span>

namespace dovrel::format {

inline constexpr int kSpriteCount = 20;
inline constexpr uint32_t kSpriteIndexSize = 202;

struct SpriteIndex {
  uint16_t unnamed = 0;  //   0: not read
  std::array<uint32_t, kSpriteCount>
      spriteOffset{};  //   2: from byte 202 of the bank; store offset after loading
  std::array<uint16_t, kSpriteCount> packedSize{};   //  82: bytes of run-length data
  std::array<uint16_t, kSpriteCount> spriteWidth{};  // 122: pixels a row
  std::array<uint16_t, kSpriteCount> lastRow{};      // 162: the sprite has lastRow + 1 rows
};

// Byte offsets of the fields above.
namespace layout {
// SpriteIndex fields.
inline constexpr size_t kUnnamedAt = 0;
inline constexpr size_t kSpriteOffsetAt = 2;
inline constexpr size_t kPackedSizeAt = 82;
inline constexpr size_t kSpriteWidthAt = 122;
inline constexpr size_t kLastRowAt = 162;

}  // namespace layout

SpriteIndex ParseSpriteIndex(std::span<const uint8_t, kSpriteIndexSize> bytes);
std::array<uint8_t, kSpriteIndexSize> SerializeSpriteIndex(const SpriteIndex& index);

}  // namespace dovrel::format
