#pragma once
// Sizes of the stored text entry and gallery, as the viewer reads them.

#include <cstddef>
#include <cstdint>

namespace dovrel::tool {

// Gallery: pageCount, 30 line counts, 16 × 30 line slots of 86 bytes
// (line i of page p at 32 + 2580 × (i − 1) + 86 × (p − 1)).
inline constexpr int kGalleryPages = 30;
inline constexpr int kGalleryLines = 16;
inline constexpr size_t kGalleryLineChars = 85;
inline constexpr size_t kGallerySlotSize = 86;
inline constexpr size_t kGalleryLinesAt = 32;
inline constexpr size_t kGallerySize = 41312;
inline constexpr int kGalleryLeft = 10;
inline constexpr int kGalleryTop = 102;
inline constexpr int kGalleryPitch = 16;

constexpr size_t GalleryLineAt(int page, int line) {
  return kGalleryLinesAt + 2580 * static_cast<size_t>(line - 1) +
         kGallerySlotSize * static_cast<size_t>(page - 1);
}
static_assert(GalleryLineAt(kGalleryPages, kGalleryLines) + kGallerySlotSize == kGallerySize);

// Text entry: pageCount, four page marks, then 998-byte blocks of 12 line
// slots (81 bytes), 11 link words and the 32-bit next tag, ending with the
// first block whose slot 0 is empty.
inline constexpr int kTextPages = 4;
inline constexpr size_t kPageHeaderSize = 18;
inline constexpr int kTextSlots = 12;
inline constexpr int kTextLinks = 11;
inline constexpr size_t kTextLineChars = 80;
inline constexpr size_t kTextSlotSize = 81;
inline constexpr size_t kTextLinksAt = 972;
inline constexpr size_t kTextNextAt = 994;
inline constexpr size_t kTextBlockSize = 998;
inline constexpr int kTextBottom = 370;  // no paragraph starts below this row
inline constexpr int kTextPitch = 17;

// Section contents lists.
inline constexpr int kContentsLeft = 10;
inline constexpr int kContentsTop = 150;
inline constexpr int kContentsRows = 13;

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;
inline constexpr int kBandTop = 390;

}  // namespace dovrel::tool
