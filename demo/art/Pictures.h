#pragma once
// The three pictures of the demo issue and the sprites drawn over them, in
// true colour, before quantisation.
//
//   picture 1  the reader background: masthead, text panel, bottom band;
//              sprites 1-12 (the band frames of the page turn) and 18 (the
//              page-counter box)
//   picture 2  the main menu with its five items; sprites 13-17 (the items
//              highlighted)
//   picture 3  the title

#include <vector>

#include "ConsoleFont.h"
#include "Raster.h"
#include "format/ScreenLayout.h"

namespace dovrel::demo::art {

inline constexpr int kScreenWidth = format::kScreenWidth;
inline constexpr int kScreenHeight = format::kScreenHeight;
inline constexpr int kBandTop = format::kBandTopRow;

enum class SpriteRule {
  kOpaque,   // every pixel of the box (band frames)
  kChanged,  // only where the sprite's picture differs from the picture (menu highlights)
  kCovered,  // where `cover` is set (the counter box, which must hide the text under it)
};

struct SpriteArt {
  int number;
  Box box;        // screen rectangle the sprite covers; its top left is where it is drawn
  Canvas canvas;  // the whole screen as it looks with the sprite drawn
  SpriteRule rule;
  Mask cover = Mask(0, 0);  // kCovered: box-sized, > 0 where the sprite is opaque
};

struct PictureArt {
  Canvas picture = Canvas(kScreenWidth, kScreenHeight);
  std::vector<SpriteArt> sprites;
  std::vector<Box> plain;  // areas drawn without dithering
};

PictureArt DrawReaderPicture(const ConsoleFont& font);
PictureArt DrawMenuPicture(const ConsoleFont& font);
PictureArt DrawTitlePicture(const ConsoleFont& font);

}  // namespace dovrel::demo::art
