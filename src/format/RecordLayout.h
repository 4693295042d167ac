/*
 * Converts the directory and the sprite index between raw little-endian bytes and their structs,
 * field by field at fixed offsets. ReadDirectory and WriteDirectory share the same offset
 * constants and go through ReadEntry and WriteEntry for each 12-byte entry, while ReadSpriteIndex
 * and WriteSpriteIndex do the same for the sprite arrays. Nothing keeps state between calls, and
 * no counts or offsets are validated here. A change to an offset therefore moves both the reader
 * and the writer.
 */
#pragma once
// Byte layouts of the directory and of the sprite index, header-only: the
// loader reads them through ParseDirectory / ParseSpriteIndex, and the
// data-file builder in src/codec writes them without linking the store.
// Every offset below is the record's own (the directory starts at file
// offset 3, the sprite index at byte 0 of the exploded sprite bank).

#include <array>
#include <cstdint>
#include <span>

#include "format/DataDirectory.h"
#include "format/LittleEndian.h"
#include "format/SpriteIndex.h"

namespace dovrel::store::layout {

// DataDirectory fields.
inline constexpr size_t kPictureCountAt = 0;
inline constexpr size_t kGalleryCountAt = 2;
inline constexpr size_t kTextCountAt = 4;
// A whole entry, not a bare offset: it fills bytes 6..17, which is why the next field starts at
// 18.
inline constexpr size_t kSpriteBankAt = 6;
inline constexpr size_t kTotalSizeAt = 18;
inline constexpr size_t kPicturesAt = 22;
inline constexpr size_t kGalleriesAt = 502;
inline constexpr size_t kTextsAt = 1702;
inline constexpr size_t kTextLeftAt = 1738;
inline constexpr size_t kTextTopAt = 1744;
// DirectoryEntry fields.
inline constexpr size_t kEntrySize = 12;
// Relative to the start of an entry; the 4-byte offset ends it, 8 + 4 = 12.
inline constexpr size_t kEntryOffsetAt = 8;

// SpriteIndex fields.
inline constexpr size_t kUnnamedAt = 0;
// The index is stored as parallel arrays, not one record per sprite: 20 offsets of 4 bytes fill
// 2..81, then each 16-bit array takes 40 bytes.
inline constexpr size_t kSpriteOffsetAt = 2;
inline constexpr size_t kPackedSizeAt = 82;
inline constexpr size_t kSpriteWidthAt = 122;
inline constexpr size_t kLastRowAt = 162;

// Each table must end exactly where the next begins, so changing a capacity without moving the
// later offsets stops the build. For pictures, 22 + 12 × 40 = 502.
static_assert(kPicturesAt + kEntrySize * kPictureCapacity == kGalleriesAt);
static_assert(kGalleriesAt + kEntrySize * kGalleryCapacity == kTextsAt);
static_assert(kTextsAt + kEntrySize * kTextCapacity == kTextLeftAt);
static_assert(kTextTopAt + 2 * kTextCapacity == kDirectorySize);
static_assert(kLastRowAt + 2 * kSpriteCount == kSpriteIndexSize);

// The span has no fixed length here, so the caller must keep at + kEntrySize within it.
inline DirectoryEntry ReadEntry(std::span<const uint8_t> bytes, size_t at) {
  DirectoryEntry entry;
  for (size_t i = 0; i < entry.reserved.size(); ++i) {
    entry.reserved[i] = bytes[at + i];
  }
  entry.offset = codec::ReadU32(bytes, at + kEntryOffsetAt);
  return entry;
}

// Mirror of ReadEntry; the reserved bytes go back unchanged, so an entry that is read and
// rewritten keeps them.
inline void WriteEntry(std::span<uint8_t> bytes, size_t at, const DirectoryEntry& entry) {
  for (size_t i = 0; i < entry.reserved.size(); ++i) {
    bytes[at + i] = entry.reserved[i];
  }
  codec::WriteU32(bytes, at + kEntryOffsetAt, entry.offset);
}

// The fixed-extent span makes the caller supply exactly kDirectorySize bytes, which keeps every
// offset below in range.
inline DataDirectory ReadDirectory(std::span<const uint8_t, kDirectorySize> bytes) {
  DataDirectory d;
  d.pictureCount = codec::ReadU16(bytes, kPictureCountAt);
  d.galleryCount = codec::ReadU16(bytes, kGalleryCountAt);
  d.textCount = codec::ReadU16(bytes, kTextCountAt);
  d.spriteBank = ReadEntry(bytes, kSpriteBankAt);
  d.totalSize = codec::ReadU32(bytes, kTotalSizeAt);
  // Runs over the table's full capacity, not pictureCount, so slots beyond the count are read as
  // well. Entry 3, for example, starts at 22 + 12 × 3 = 58.
  for (size_t n = 0; n < d.pictures.size(); ++n) {
    d.pictures[n] = ReadEntry(bytes, kPicturesAt + kEntrySize * n);
  }
  for (size_t n = 0; n < d.galleries.size(); ++n) {
    d.galleries[n] = ReadEntry(bytes, kGalleriesAt + kEntrySize * n);
  }
  // A text's entry and its left and top coordinates lie in three separate tables, joined by the
  // same index n.
  for (size_t n = 0; n < d.texts.size(); ++n) {
    d.texts[n] = ReadEntry(bytes, kTextsAt + kEntrySize * n);
    d.textLeft[n] = codec::ReadU16(bytes, kTextLeftAt + 2 * n);
    d.textTop[n] = codec::ReadU16(bytes, kTextTopAt + 2 * n);
  }
  return d;
}

// Starts from zeroed bytes and writes every slot, used or not, so the result has the same size
// whatever the counts say.
inline std::array<uint8_t, kDirectorySize> WriteDirectory(const DataDirectory& d) {
  std::array<uint8_t, kDirectorySize> bytes{};
  codec::WriteU16(bytes, kPictureCountAt, d.pictureCount);
  codec::WriteU16(bytes, kGalleryCountAt, d.galleryCount);
  codec::WriteU16(bytes, kTextCountAt, d.textCount);
  WriteEntry(bytes, kSpriteBankAt, d.spriteBank);
  codec::WriteU32(bytes, kTotalSizeAt, d.totalSize);
  for (size_t n = 0; n < d.pictures.size(); ++n) {
    WriteEntry(bytes, kPicturesAt + kEntrySize * n, d.pictures[n]);
  }
  for (size_t n = 0; n < d.galleries.size(); ++n) {
    WriteEntry(bytes, kGalleriesAt + kEntrySize * n, d.galleries[n]);
  }
  for (size_t n = 0; n < d.texts.size(); ++n) {
    WriteEntry(bytes, kTextsAt + kEntrySize * n, d.texts[n]);
    codec::WriteU16(bytes, kTextLeftAt + 2 * n, d.textLeft[n]);
    codec::WriteU16(bytes, kTextTopAt + 2 * n, d.textTop[n]);
  }
  return bytes;
}

inline SpriteIndex ReadSpriteIndex(std::span<const uint8_t, kSpriteIndexSize> bytes) {
  SpriteIndex index;
  index.unnamed = codec::ReadU16(bytes, kUnnamedAt);
  // Index s is the sprite number minus 1: sprite 18 is s = 17, its width at 122 + 2 × 17 = 156.
  for (size_t s = 0; s < kSpriteCount; ++s) {
    index.spriteOffset[s] = codec::ReadU32(bytes, kSpriteOffsetAt + 4 * s);
    index.packedSize[s] = codec::ReadU16(bytes, kPackedSizeAt + 2 * s);
    index.spriteWidth[s] = codec::ReadU16(bytes, kSpriteWidthAt + 2 * s);
    index.lastRow[s] = codec::ReadU16(bytes, kLastRowAt + 2 * s);
  }
  return index;
}

// Stores spriteOffset as given, so the caller must pass offsets in the form the file is to hold,
// not ones adjusted after loading.
inline std::array<uint8_t, kSpriteIndexSize> WriteSpriteIndex(const SpriteIndex& index) {
  std::array<uint8_t, kSpriteIndexSize> bytes{};
  codec::WriteU16(bytes, kUnnamedAt, index.unnamed);
  for (size_t s = 0; s < kSpriteCount; ++s) {
    codec::WriteU32(bytes, kSpriteOffsetAt + 4 * s, index.spriteOffset[s]);
    codec::WriteU16(bytes, kPackedSizeAt + 2 * s, index.packedSize[s]);
    codec::WriteU16(bytes, kSpriteWidthAt + 2 * s, index.spriteWidth[s]);
    codec::WriteU16(bytes, kLastRowAt + 2 * s, index.lastRow[s]);
  }
  return bytes;
}

}  // namespace dovrel::store::layout
