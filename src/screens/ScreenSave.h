#pragma once
// What a reader screen keeps while it visits the page-turning viewer for a
// link: the whole screen in a strip block, the palette and the mouse.

#include <cstdint>

#include "graphics/Palette.h"
#include "input/MouseState.h"

namespace dovrel::screens {

struct ScreenSave {
  uint16_t ScreenSaveHandle = 0;
  graphics::Palette SavedScreenPalette{};
  input::MouseState SavedMouse;
};

}  // namespace dovrel::screens
