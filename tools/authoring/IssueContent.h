#pragma once
// A whole issue as plain content: what its data file holds, without the
// file's layout. IssueBuilder.h writes a data file from it; IssueEntries.h
// turns single entries into bytes and back.
//
// All text is code page 866 bytes. Numbers named as in the data file:
// pictures 1..40, galleries 1..100, texts 1..3, sprites 1..20 (vector and
// array index = number - 1). A table's count is the size of its vector.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "authoring/Implode.h"
#include "format/DataDirectory.h"
#include "format/ScreenLayout.h"

namespace dovrel::authoring {

inline constexpr size_t kFontBytes = 4096;  // 256 glyphs × 16 rows, bit 7 leftmost
inline constexpr size_t kPaletteBytes = 768;
// A picture fills the screen.
inline constexpr uint32_t kPictureWidth = format::kScreenWidth;
inline constexpr uint32_t kPictureHeight = format::kScreenHeight;
inline constexpr size_t kPicturePixels = size_t{kPictureWidth} * kPictureHeight;
inline constexpr int kIssueSprites = 20;
// Sprites from this number on are coded so that no run crosses a row end:
// 13-18 are drawn transparent, 19 and 20 not at all.
inline constexpr int kFirstTransparentSprite = 13;

// A full-screen picture: its palette, then 480 rows of 640 palette indices.
struct Picture {
  std::array<uint8_t, kPaletteBytes> palette{};  // 256 × (red, green, blue), 6-bit values
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kPicturePixels);  // row-major, top row first
  ImplodeOptions implode;
};

// One of the 20 run-length coded sprites.
struct Sprite {
  uint16_t width = 0;  // spriteWidth
  // lastRow + 1, at most 65536. A sprite with no pixels (width 0) keeps any
  // lastRow through this; rows 0 is written as lastRow 0 (and read back so).
  uint32_t rows = 0;
  std::vector<uint8_t> pixels;  // width × rows, row-major
  bool transparent = false;     // coded with no run across a row end (see SpriteRle.h)

  bool operator==(const Sprite&) const = default;
};

// Sprites 1-12 opaque band frames, 13-20 coded as transparent sprites.
inline std::array<Sprite, kIssueSprites> DefaultSprites() {
  std::array<Sprite, kIssueSprites> sprites{};
  for (int s = kFirstTransparentSprite; s <= kIssueSprites; ++s) {
    sprites[static_cast<size_t>(s - 1)].transparent = true;
  }
  return sprites;
}

// A page of a gallery.
struct GalleryPage {
  std::vector<std::string> lines;  // at most 16, each at most 85 bytes
  // The stored line count when it is not lines.size() (0..255; the viewer
  // shows at most 16 lines).
  std::optional<uint8_t> lineCount;

  bool operator==(const GalleryPage&) const = default;
};

// A gallery of the page-turning viewer; its pageCount is pages.size().
struct Gallery {
  std::vector<GalleryPage> pages;  // at most 30
  ImplodeOptions implode;
};

// One TextBlock: a paragraph of the linked text, or an entry of a section list.
struct Paragraph {
  // Slots 0..11 in order, each at most 80 bytes. Slot 0 (the first line, a
  // list entry's title) must not be empty: an empty slot 0 ends the entry.
  // Slot 1 is never shown; slots 2..11 are the further lines.
  std::vector<std::string> lines;
  // Link word k (0..10); the line in slot s (2..11) opens the gallery of
  // link word s - 1, a list entry the gallery of link word 1.
  std::array<uint16_t, 11> links{};
  // This paragraph opens a new page. The first paragraph always opens page
  // 1, whatever it says here.
  bool newPage = false;

  bool operator==(const Paragraph&) const = default;
};

// A text entry: paragraphs in up to 4 pages. Its column (textLeft,
// textTop) is a directory field and lives in IssueContent.
struct TextEntry {
  std::vector<Paragraph> paragraphs;
  ImplodeOptions implode;
};

struct IssueContent {
  std::array<uint8_t, kFontBytes> font{};

  std::array<Sprite, kIssueSprites> sprites = DefaultSprites();
  uint16_t spriteIndexUnnamed = 0;  // the sprite index's first word, not read by the viewer
  ImplodeOptions spriteBankImplode;

  std::vector<Picture> pictures;   // pictureCount, at most 40; 1 background, 2 menu, 3 title
  std::vector<Gallery> galleries;  // galleryCount, at most 100
  std::vector<TextEntry> texts;    // textCount, at most 3
  // Screen x of the text column and y of the first line of text 1..3 (the
  // directory holds them for all three, loaded or not).
  std::array<uint16_t, format::kTextCapacity> textLeft{};
  std::array<uint16_t, format::kTextCapacity> textTop{};

  // The directory records as the viewer does not read them: every record's
  // 8 reserved bytes, and the file offset that a record beyond its table's
  // count keeps (records within the counts get the offsets of their entries).
  format::DirectoryEntry spriteBankRecord;
  std::array<format::DirectoryEntry, format::kPictureCapacity> pictureRecords{};
  std::array<format::DirectoryEntry, format::kGalleryCapacity> galleryRecords{};
  std::array<format::DirectoryEntry, format::kTextCapacity> textRecords{};
};

}  // namespace dovrel::authoring
