#pragma once
// A stored text entry (little-endian), as it lies in the ResourceStore:
//
//   0    2       pageCount   pages, 1..4
//   2    16      pageMarks   four 32-bit tags; mark k names the first block of page k
//   18   998 ×n  blocks      TextBlocks in reading order; the first whose slot 0 is
//                            empty is the terminator, read and kept like the others
//
// TextBlock, 998 bytes, the same in the store and in memory:
//   0    972     lines       12 slots of 81 bytes: a length byte (0..80), 80 characters
//   972  22      links       11 16-bit link words (gallery numbers, low byte used)
//   994  4       next        in the store the tag of the following block; in memory
//                            replaced by the chain's own link
// Slot 0 is a paragraph's first line (a list entry's title), slot 1 is never
// shown, slots 2..11 the further lines up to the first empty one.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "format/LittleEndian.h"

namespace dovrel::format {

inline constexpr uint32_t kPageHeaderSize = 18;
inline constexpr uint32_t kPageCountAt = 0;
inline constexpr uint32_t kPageMarksAt = 2;
inline constexpr uint32_t kTextBlockSize = 998;
inline constexpr uint32_t kLineSlots = 12;
inline constexpr uint32_t kLineSlotSize = 81;
inline constexpr uint32_t kTextLineLength = kLineSlotSize - 1;  // characters a slot holds
inline constexpr uint32_t kLinkWords = 11;
inline constexpr uint32_t kLinksOffset = 972;
inline constexpr uint32_t kNextOffset = 994;
inline constexpr int kMaxTextPages = 4;
static_assert(kPageMarksAt + 4 * kMaxTextPages == kPageHeaderSize);
static_assert(kLineSlotSize * kLineSlots == kLinksOffset);
static_assert(kLinksOffset + 2 * kLinkWords == kNextOffset);
static_assert(kNextOffset + 4 == kTextBlockSize);

struct PageHeader {
  uint16_t pageCount = 0;                           // 0
  std::array<uint32_t, kMaxTextPages> pageMarks{};  // 2

  static PageHeader Parse(std::span<const uint8_t, kPageHeaderSize> bytes) {
    PageHeader header;
    header.pageCount = ReadU16(bytes, kPageCountAt);
    for (size_t k = 0; k < header.pageMarks.size(); ++k) {
      header.pageMarks[k] = ReadU32(bytes, kPageMarksAt + 4 * k);
    }
    return header;
  }
};

struct TextBlock {
  std::array<uint8_t, kTextBlockSize> bytes{};

  // Slot s's characters (length clamped to the slot's 80).
  [[nodiscard]] std::string_view Line(uint32_t slot) const {
    const uint32_t at = kLineSlotSize * slot;
    const uint32_t length = bytes[at] < kLineSlotSize ? bytes[at] : kTextLineLength;
    return {reinterpret_cast<const char*>(bytes.data() + at + 1), length};
  }
  [[nodiscard]] bool SlotEmpty(uint32_t slot) const { return bytes[kLineSlotSize * slot] == 0; }
  [[nodiscard]] uint16_t Link(uint32_t word) const { return ReadU16(bytes, kLinksOffset + 2 * word); }
  [[nodiscard]] uint32_t StoredNext() const { return ReadU32(bytes, kNextOffset); }
};

}  // namespace dovrel::format
