/*
 * Translates the 202-byte sprite index to and from its struct, both directions using the offsets
 * declared in the header so that they stay in step.
 */
#include "format/SpriteIndex.h"

#include "format/LittleEndian.h"

namespace dovrel::format {

using namespace layout;

// The last array must end the index exactly: 162 + 2 × 20 = 202.
static_assert(kLastRowAt + 2 * kSpriteCount == kSpriteIndexSize);

// Offsets come back as stored, counted from byte 202 of the bank; turning them into store offsets
// is left to the caller.
SpriteIndex ParseSpriteIndex(std::span<const uint8_t, kSpriteIndexSize> bytes) {
  SpriteIndex index;
  index.unnamed = ReadU16(bytes, kUnnamedAt);
  for (size_t s = 0; s < kSpriteCount; ++s) {
    index.spriteOffset[s] = ReadU32(bytes, kSpriteOffsetAt + 4 * s);
    index.packedSize[s] = ReadU16(bytes, kPackedSizeAt + 2 * s);
    index.spriteWidth[s] = ReadU16(bytes, kSpriteWidthAt + 2 * s);
    index.lastRow[s] = ReadU16(bytes, kLastRowAt + 2 * s);
  }
  return index;
}

// Inverse of ParseSpriteIndex; unnamed is written back too, so a parsed index reproduces its
// bytes.
std::array<uint8_t, kSpriteIndexSize> SerializeSpriteIndex(const SpriteIndex& index) {
  std::array<uint8_t, kSpriteIndexSize> bytes{};
  WriteU16(bytes, kUnnamedAt, index.unnamed);
  for (size_t s = 0; s < kSpriteCount; ++s) {
    WriteU32(bytes, kSpriteOffsetAt + 4 * s, index.spriteOffset[s]);
    WriteU16(bytes, kPackedSizeAt + 2 * s, index.packedSize[s]);
    WriteU16(bytes, kSpriteWidthAt + 2 * s, index.spriteWidth[s]);
    WriteU16(bytes, kLastRowAt + 2 * s, index.lastRow[s]);
  }
  return bytes;
}

}  // namespace dovrel::format
