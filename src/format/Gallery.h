#pragma once
// A gallery: up to 30 pages of up to 16 lines. The stored entry and the
// in-memory record have the same layout (little-endian), 41312 bytes:
//
//   0    2      pageCount     pages, 1..30
//   2    30     lineCounts    lines of page 1..30 (the count of page p at 1 + p);
//                             above 16 counts as 16
//   32   41280  galleryLines  16 × 30 slots of 86 bytes: a length byte (0..85) and
//                             85 characters. Line i of page p is at
//                             32 + 2580 × (i − 1) + 86 × (p − 1): every page's
//                             line 1 first, then every page's line 2, ...

#include <array>
#include <cstdint>
#include <string_view>

#include "format/LittleEndian.h"

namespace dovrel::format {

inline constexpr uint32_t kGallerySize = 41312;
inline constexpr uint32_t kGalleryPages = 30;
inline constexpr uint32_t kGalleryLinesPerPage = 16;
inline constexpr uint32_t kGallerySlotSize = 86;
inline constexpr uint32_t kGalleryLineLength = kGallerySlotSize - 1;  // characters a slot holds
inline constexpr uint32_t kGalleryPageCountAt = 0;
inline constexpr uint32_t kGalleryLineCountsAt = 2;
inline constexpr uint32_t kGalleryLinesOffset = 32;

// Where line i (1..16) of page p (1..30) lies.
constexpr uint32_t GalleryLineAt(uint32_t i, uint32_t p) {
  return kGalleryLinesOffset + kGallerySlotSize * kGalleryPages * (i - 1) + kGallerySlotSize * (p - 1);
}
static_assert(GalleryLineAt(kGalleryLinesPerPage, kGalleryPages) + kGallerySlotSize == kGallerySize);

struct Gallery {
  std::array<uint8_t, kGallerySize> bytes{};

  [[nodiscard]] uint16_t pageCount() const { return ReadU16(bytes, kGalleryPageCountAt); }
  // Lines of page p (1..30), at most 16.
  [[nodiscard]] uint8_t LineCount(uint32_t p) const {
    const uint8_t count = bytes[kGalleryLineCountsAt + p - 1];
    return count > kGalleryLinesPerPage ? static_cast<uint8_t>(kGalleryLinesPerPage) : count;
  }
  // Line i (1..16) of page p (1..30), its length clamped to the slot's 85.
  [[nodiscard]] std::string_view Line(uint32_t i, uint32_t p) const {
    const uint32_t at = GalleryLineAt(i, p);
    const uint32_t length = bytes[at] < kGallerySlotSize ? bytes[at] : kGalleryLineLength;
    return {reinterpret_cast<const char*>(bytes.data() + at + 1), length};
  }
};

}  // namespace dovrel::format
