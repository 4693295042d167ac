#pragma once
// What the reader screens draw with and the state they hand to each other.
// The Magazine owns all of it and passes it in one place.

#include <cstdint>

#include "format/DataDirectory.h"
#include "graphics/Palette.h"
#include "graphics/PictureCopy.h"
#include "graphics/TextRenderer.h"
#include "host/Host.h"
#include "input/Cursor.h"
#include "input/Mouse.h"
#include "store/ExtendedMemory.h"

namespace dovrel::screens {

// The subsystems a screen uses; none of them is owned here.
struct ScreenContext {
  host::Host& host;
  store::ExtendedMemory& memory;
  const format::DataDirectory& directory;  // store offsets of the loaded entries
  uint16_t storeHandle;
  uint32_t storeDataEnd;  // one past the last exploded byte in the store
  graphics::PaletteControl& palette;
  graphics::PictureCopy& pictures;
  graphics::TextRenderer& text;
  input::Mouse& mouse;
  input::Cursor& cursor;
};

// State that lives across screens: set by the menu and the screens before
// they open another screen, and the viewer's movement flags, which carry
// over from one visit to the next.
struct SharedScreenState {
  uint8_t SelectedEntry = 0;      // text entry (contents) or gallery (viewer) to open
  uint8_t ViewerFromMenu = 0;     // 1: the viewer was opened from the main menu
  int8_t LastPointerRow = 0;      // list/text row at the last row test (reader and contents)
  bool viewerMovedLeft = false;   // the viewer's own pair: pointer moved left
  bool viewerMovedRight = false;  // ... or right since its last page turn
};

}  // namespace dovrel::screens
