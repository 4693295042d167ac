#pragma once
// Where the data file's content lands on the 640 × 480 screen, and the
// palette entries it is drawn in. The screens draw by these numbers and the
// toolkit checks and exports an issue by them, so a change here changes both.

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/machine/Frame.h"

namespace dovrel::format {

// The screen is the machine's frame.
inline constexpr uint16_t kScreenWidth = host::machine::kFrameWidth;
inline constexpr uint16_t kScreenHeight = host::machine::kFrameHeight;
inline constexpr uint32_t kScreenPixels = host::machine::kFramePixels;
// A picture of the data file is one byte a pixel of a whole screen, rows back
// to back: the file was made for this frame and no other.
static_assert(kScreenWidth == 640 && kScreenHeight == 480 && kScreenPixels == 307200,
              "the data file's pictures, the band and the hot zones are laid out for a 640 x 480 frame");
inline constexpr uint16_t kGlyphWidth = 8;
inline constexpr uint16_t kGlyphHeight = 16;

// Rows 0..389 show the picture and the text; rows 390..479 the bottom band.
inline constexpr uint16_t kFullPictureRows = kScreenHeight;
inline constexpr uint16_t kBandTopRow = 390;
inline constexpr uint16_t kBandRows = kScreenHeight - kBandTopRow;  // 90

// The text area a picture's palette must keep readable: x 10..629, rows 102..389.
inline constexpr uint16_t kTextAreaLeft = 10;
inline constexpr uint16_t kTextAreaTop = 102;
inline constexpr uint16_t kTextAreaRight = 630;
inline constexpr uint16_t kTextAreaBottom = kBandTopRow;

// A gallery page: line i's top row is 102 + 16 (i − 1).
inline constexpr uint16_t kGalleryLineLeft = 10;
inline constexpr uint16_t kGalleryFirstLineTop = 102;
inline constexpr uint16_t kGalleryLinePitch = 16;

// A text entry's page: rows 17 apart from the entry's origin; no paragraph
// starts below row 370.
inline constexpr uint16_t kTextLinePitch = 17;
inline constexpr uint16_t kTextBottomRow = 370;
// The linked text reader's right column starts at x 300: the pointer's
// column test splits there, and a text whose left edge is exactly 300 shows
// no further line of a paragraph below row 370.
inline constexpr uint16_t kReaderRightColumn = 300;

// A section contents list: one title a row from (10, 150), down to row 370.
inline constexpr uint16_t kContentsLeft = 10;
inline constexpr uint16_t kContentsTop = 150;
inline constexpr uint16_t kContentsRows = (kTextBottomRow - kContentsTop) / kTextLinePitch + 1;  // 13
// The contents screen looks for a title under the pointer only while
// kContentsTrackLeft < x < kContentsTrackRight.
inline constexpr int16_t kContentsTrackLeft = 10;
inline constexpr int16_t kContentsTrackRight = 600;

// The page counter: sprite 18 as its box, the text "Страницы:[p/n]" in it.
inline constexpr uint8_t kCounterSprite = 18;
inline constexpr uint16_t kCounterBoxX = 230;
inline constexpr uint16_t kCounterBoxY = 445;
inline constexpr uint16_t kCounterTextX = 270;
inline constexpr uint16_t kCounterTextY = 460;

// A highlight bar covers 17 rows and this many characters.
inline constexpr uint16_t kBarRows = 17;
inline constexpr uint16_t kReaderBarCharacters = 35;
inline constexpr uint16_t kContentsBarCharacters = 76;

// Palette entries. The text ink and its sixteen companions are the only
// entries the text-colour effects touch.
inline constexpr uint8_t kTextInk = 194;
inline constexpr uint8_t kTextCompanionFirst = 208;
inline constexpr uint8_t kTextCompanionLast = 223;
inline constexpr uint8_t kBarInk = 1;
inline constexpr uint8_t kBarPaper = 193;
inline constexpr uint8_t kCursorOutline = 241;  // F1h
inline constexpr uint8_t kCursorFill = 255;     // FFh

// A hot zone: x1 < x < x2 and y1 < y < y2, its border outside.
struct Zone {
  int16_t x1;
  int16_t y1;
  int16_t x2;
  int16_t y2;
};

// The bottom band's buttons on the screens that turn pages (the viewer and
// the linked text reader), and the edge columns that turn a page too.
struct PageZones {
  Zone backward;
  Zone forward;
  Zone exit;
  int16_t backwardEdge;  // x below this turns back
  int16_t forwardEdge;   // x above this turns forward
};
inline constexpr PageZones kPageZones = {
    {254, 395, 304, 434}, {386, 431, 441, 464}, {540, 410, 600, 470}, 10, 620,
};
// The contents screen turns no pages; its exit button is a smaller zone.
inline constexpr Zone kContentsExitZone = {555, 420, 590, 440};

// The main menu's items.
struct MenuZone {
  uint8_t item;  // 1..5
  Zone zone;
  uint8_t sprite;       // highlight sprite, 13..17
  uint16_t spriteLeft;  // the highlight's top-left pixel
  uint16_t spriteTop;   // also the first row of the strip saved under it
};

// Main menu item 4 opens this gallery in the viewer.
inline constexpr uint8_t kMenuGallery = 12;

// Tested in this order every pass; they do not overlap.
inline constexpr std::array<MenuZone, 5> MenuZones = {{
    {1, {212, 118, 360, 158}, 13, 213, 118},  // LinkedTextReader
    {2, {232, 159, 390, 200}, 14, 232, 159},  // SectionContents, entry 2
    {3, {242, 202, 390, 240}, 15, 243, 202},  // SectionContents, entry 3
    {4, {259, 249, 400, 290}, 16, 260, 249},  // PageTurningViewer, gallery 12
    {5, {291, 291, 440, 340}, 17, 293, 292},  // leaves the magazine
}};

// Where the screens draw the transparent sprites 13..18: the menu's highlights
// and the page counter's box.
struct SpriteSpot {
  uint8_t sprite;
  uint16_t x;
  uint16_t y;
};
inline constexpr std::array<SpriteSpot, MenuZones.size() + 1> kSpriteSpots = [] {
  std::array<SpriteSpot, MenuZones.size() + 1> spots{};
  for (std::size_t i = 0; i < MenuZones.size(); ++i) {
    spots[i] = {MenuZones[i].sprite, MenuZones[i].spriteLeft, MenuZones[i].spriteTop};
  }
  spots.back() = {kCounterSprite, kCounterBoxX, kCounterBoxY};
  return spots;
}();

}  // namespace dovrel::format
