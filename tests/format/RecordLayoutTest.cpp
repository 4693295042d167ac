// Every field of the directory and of the sprite index at its own offset:
// a field set alone serialises into exactly its bytes, little-endian, and
// those bytes alone parse back into exactly that field.

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "format/DataDirectory.h"
#include "format/SpriteIndex.h"

namespace dovrel::format {
namespace {

// A value whose bytes are all non-zero and all different.
constexpr uint64_t kPattern = 0x8877665544332211ULL;

// One field of a record: where its bytes lie, as literal numbers, and how to write and read it
// through a 64-bit value whatever its own type. Array elements are named from 1, as in
// "pictures[40]", while the accessors index from 0, as in pictures[39].
template <typename Record>
struct FieldRow {
  std::string name;
  size_t offset;
  size_t size;
  std::function<void(Record&, uint64_t)> set;
  std::function<uint64_t(const Record&)> get;
};

// Keeps the low `size` bytes: for size 2, 0x8877665544332211 becomes 0x2211. Eight bytes are
// passed through whole, because shifting a 64-bit value by 64 is undefined.
uint64_t Truncate(uint64_t value, size_t size) {
  return size >= 8 ? value : value & ((uint64_t{1} << (8 * size)) - 1);
}

// Lowest byte first, the same order CheckField expects of the numeric fields, so a reserved byte
// array can be tested like a number. The array may hold at most 8 bytes, or the shift would reach
// 64.
template <typename Array>
void SetBytes(Array& bytes, uint64_t value) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}
template <typename Array>
uint64_t GetBytes(const Array& bytes) {
  uint64_t value = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Widened before the shift; a plain uint8_t would be promoted to int and lose the upper bytes.
    value |= uint64_t{bytes[i]} << (8 * i);
  }
  return value;
}

// Checks one field in both directions, each against bytes worked out from the row and not from the
// other function, so the same mistake in writer and parser cannot cancel out. For textCount, at
// offset 4 with size 2, byte 4 must be 0x11, byte 5 must be 0x22 and the rest zero.
template <typename Record, size_t N>
void CheckField(const FieldRow<Record>& row, std::array<uint8_t, N> (*serialize)(const Record&),
                Record (*parse)(std::span<const uint8_t, N>)) {
  SCOPED_TRACE(row.name);
  const uint64_t value = Truncate(kPattern, row.size);

  // Starts with all fields zero, so a non-zero byte outside the row's range can come only from the
  // field just set.
  Record record{};
  row.set(record, value);
  const std::array<uint8_t, N> bytes = serialize(record);
  for (size_t at = 0; at < N; ++at) {
    const bool inside = at >= row.offset && at < row.offset + row.size;
    const auto expected = inside ? static_cast<uint8_t>(value >> (8 * (at - row.offset))) : uint8_t{0};
    // Stops at the first wrong byte, since a field in the wrong place would otherwise fail at
    // many. This leaves only the current row; the caller's loop goes on to the next.
    ASSERT_EQ(bytes[at], expected) << "byte " << at;
  }

  std::array<uint8_t, N> alone{};
  for (size_t i = 0; i < row.size; ++i) {
    alone[row.offset + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  const Record parsed = parse(alone);
  EXPECT_EQ(row.get(parsed), value);
  // Nothing else was read from those bytes.
  Record cleared = parsed;
  // With this field set back to zero, the record must serialise to all zeros. A neighbour that had
  // also taken up some of these bytes would show here.
  row.set(cleared, 0);
  EXPECT_EQ(serialize(cleared), (std::array<uint8_t, N>{}));
}

TEST(DataDirectoryLayout, EveryFieldAtItsOffset) {
  using R = FieldRow<DataDirectory>;
  using D = DataDirectory;
  // Testing both ends of an array pins its start and its stride. A directory entry takes 12 bytes,
  // 8 reserved and 4 of offset, so the offset of picture 40 lies at 22 + 39 * 12 + 8 = 498 and
  // gallery 100 begins at 502 + 99 * 12 = 1690. A field added to the record needs a row here, and
  // the rows after it move.
  const std::vector<R> rows = {
      {"pictureCount", 0, 2, [](D& d, uint64_t v) { d.pictureCount = static_cast<uint16_t>(v); },
       [](const D& d) -> uint64_t { return d.pictureCount; }},
      {"galleryCount", 2, 2, [](D& d, uint64_t v) { d.galleryCount = static_cast<uint16_t>(v); },
       [](const D& d) -> uint64_t { return d.galleryCount; }},
      {"textCount", 4, 2, [](D& d, uint64_t v) { d.textCount = static_cast<uint16_t>(v); },
       [](const D& d) -> uint64_t { return d.textCount; }},
      {"spriteBank.reserved", 6, 8, [](D& d, uint64_t v) { SetBytes(d.spriteBank.reserved, v); },
       [](const D& d) { return GetBytes(d.spriteBank.reserved); }},
      {"spriteBank.offset", 14, 4, [](D& d, uint64_t v) { d.spriteBank.offset = static_cast<uint32_t>(v); },
       [](const D& d) -> uint64_t { return d.spriteBank.offset; }},
      {"totalSize", 18, 4, [](D& d, uint64_t v) { d.totalSize = static_cast<uint32_t>(v); },
       [](const D& d) -> uint64_t { return d.totalSize; }},
      {"pictures[1].reserved", 22, 8, [](D& d, uint64_t v) { SetBytes(d.pictures[0].reserved, v); },
       [](const D& d) { return GetBytes(d.pictures[0].reserved); }},
      {"pictures[1].offset", 30, 4, [](D& d, uint64_t v) { d.pictures[0].offset = static_cast<uint32_t>(v); },
       [](const D& d) -> uint64_t { return d.pictures[0].offset; }},
      {"pictures[40].offset", 498, 4,
       [](D& d, uint64_t v) { d.pictures[39].offset = static_cast<uint32_t>(v); },
       [](const D& d) -> uint64_t { return d.pictures[39].offset; }},
      {"galleries[1].reserved", 502, 8, [](D& d, uint64_t v) { SetBytes(d.galleries[0].reserved, v); },
       [](const D& d) { return GetBytes(d.galleries[0].reserved); }},
      {"galleries[1].offset", 510, 4,
       [](D& d, uint64_t v) { d.galleries[0].offset = static_cast<uint32_t>(v); },
       [](const D& d) -> uint64_t { return d.galleries[0].offset; }},
      {"galleries[12].offset", 642, 4,
       [](D& d, uint64_t v) { d.galleries[11].offset = static_cast<uint32_t>(v); },
       [](const D& d) -> uint64_t { return d.galleries[11].offset; }},
      {"galleries[100].reserved", 1690, 8, [](D& d, uint64_t v) { SetBytes(d.galleries[99].reserved, v); },
       [](const D& d) { return GetBytes(d.galleries[99].reserved); }},
      {"galleries[100].offset", 1698, 4,
       [](D& d, uint64_t v) { d.galleries[99].offset = static_cast<uint32_t>(v); },
       [](const D& d) -> uint64_t { return d.galleries[99].offset; }},
      {"texts[1].reserved", 1702, 8, [](D& d, uint64_t v) { SetBytes(d.texts[0].reserved, v); },
       [](const D& d) { return GetBytes(d.texts[0].reserved); }},
      {"texts[1].offset", 1710, 4, [](D& d, uint64_t v) { d.texts[0].offset = static_cast<uint32_t>(v); },
       [](const D& d) -> uint64_t { return d.texts[0].offset; }},
      {"texts[3].offset", 1734, 4, [](D& d, uint64_t v) { d.texts[2].offset = static_cast<uint32_t>(v); },
       [](const D& d) -> uint64_t { return d.texts[2].offset; }},
      {"textLeft[1]", 1738, 2, [](D& d, uint64_t v) { d.textLeft[0] = static_cast<uint16_t>(v); },
       [](const D& d) -> uint64_t { return d.textLeft[0]; }},
      {"textLeft[3]", 1742, 2, [](D& d, uint64_t v) { d.textLeft[2] = static_cast<uint16_t>(v); },
       [](const D& d) -> uint64_t { return d.textLeft[2]; }},
      {"textTop[1]", 1744, 2, [](D& d, uint64_t v) { d.textTop[0] = static_cast<uint16_t>(v); },
       [](const D& d) -> uint64_t { return d.textTop[0]; }},
      {"textTop[3]", 1748, 2, [](D& d, uint64_t v) { d.textTop[2] = static_cast<uint16_t>(v); },
       [](const D& d) -> uint64_t { return d.textTop[2]; }},
  };
  for (const R& row : rows) {
    CheckField<DataDirectory, kDirectorySize>(row, &SerializeDirectory, &ParseDirectory);
  }
}

TEST(SpriteIndexLayout, EveryFieldAtItsOffset) {
  using R = FieldRow<SpriteIndex>;
  using S = SpriteIndex;
  // The arrays lie one after another with 20 elements each: the offsets take 4 bytes apiece, so
  // the last is at 2 + 19 * 4 = 78 and the packed sizes start at 82. The other three arrays take 2
  // bytes an element, which puts the last row of sprite 20 at 162 + 19 * 2 = 200.
  const std::vector<R> rows = {
      {"unnamed", 0, 2, [](S& s, uint64_t v) { s.unnamed = static_cast<uint16_t>(v); },
       [](const S& s) -> uint64_t { return s.unnamed; }},
      {"spriteOffset[1]", 2, 4, [](S& s, uint64_t v) { s.spriteOffset[0] = static_cast<uint32_t>(v); },
       [](const S& s) -> uint64_t { return s.spriteOffset[0]; }},
      {"spriteOffset[20]", 78, 4, [](S& s, uint64_t v) { s.spriteOffset[19] = static_cast<uint32_t>(v); },
       [](const S& s) -> uint64_t { return s.spriteOffset[19]; }},
      {"packedSize[1]", 82, 2, [](S& s, uint64_t v) { s.packedSize[0] = static_cast<uint16_t>(v); },
       [](const S& s) -> uint64_t { return s.packedSize[0]; }},
      {"packedSize[20]", 120, 2, [](S& s, uint64_t v) { s.packedSize[19] = static_cast<uint16_t>(v); },
       [](const S& s) -> uint64_t { return s.packedSize[19]; }},
      {"spriteWidth[1]", 122, 2, [](S& s, uint64_t v) { s.spriteWidth[0] = static_cast<uint16_t>(v); },
       [](const S& s) -> uint64_t { return s.spriteWidth[0]; }},
      {"spriteWidth[18]", 156, 2, [](S& s, uint64_t v) { s.spriteWidth[17] = static_cast<uint16_t>(v); },
       [](const S& s) -> uint64_t { return s.spriteWidth[17]; }},
      {"spriteWidth[20]", 160, 2, [](S& s, uint64_t v) { s.spriteWidth[19] = static_cast<uint16_t>(v); },
       [](const S& s) -> uint64_t { return s.spriteWidth[19]; }},
      {"lastRow[1]", 162, 2, [](S& s, uint64_t v) { s.lastRow[0] = static_cast<uint16_t>(v); },
       [](const S& s) -> uint64_t { return s.lastRow[0]; }},
      {"lastRow[20]", 200, 2, [](S& s, uint64_t v) { s.lastRow[19] = static_cast<uint16_t>(v); },
       [](const S& s) -> uint64_t { return s.lastRow[19]; }},
  };
  for (const R& row : rows) {
    CheckField<SpriteIndex, kSpriteIndexSize>(row, &SerializeSpriteIndex, &ParseSpriteIndex);
  }
}

// Covers the elements the rows above skip: a byte that is dropped, or moved on one side only,
// comes back different.
TEST(DataDirectoryLayout, AFullDirectoryRoundTrips) {
  std::array<uint8_t, kDirectorySize> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The product alone would repeat after 256 bytes, so the second term shifts each block: byte 0
    // is 0 and byte 256 is 1. Two entries swapped across blocks would then still be seen.
    bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
  }
  EXPECT_EQ(SerializeDirectory(ParseDirectory(bytes)), bytes);
}

TEST(SpriteIndexLayout, AFullIndexRoundTrips) {
  std::array<uint8_t, kSpriteIndexSize> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) {
    // 13 is odd, so no value comes twice within 256 bytes, and a swap of two elements there
    // changes the result.
    bytes[i] = static_cast<uint8_t>(i * 13 + 1);
  }
  EXPECT_EQ(SerializeSpriteIndex(ParseSpriteIndex(bytes)), bytes);
}

}  // namespace
}  // namespace dovrel::format
