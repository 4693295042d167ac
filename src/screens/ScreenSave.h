#pragma once
// What a reader screen keeps while it visits the page-turning viewer for a
// link: the whole screen in a strip block, the palette and the mouse.

#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/Palette.h"
#include "input/MouseState.h"

namespace dovrel::screens {

struct ScreenSave {
  uint16_t ScreenSaveHandle = 0;
  graphics::Palette SavedScreenPalette{};
  input::MouseState SavedMouse;
};

// A highlight bar: its top row and the block holding the 17 rows under it.
struct Highlight {
  bool shown = false;
  uint16_t row = 0;
  uint16_t handle = 0;
};

inline constexpr uint16_t kBarRows = 17;

// A highlight bar's text: the line cut to `width` characters, or padded
// with spaces to exactly that many.
inline std::string BarText(std::string_view line, size_t width) {
  std::string bar(line.substr(0, width));
  bar.resize(width, ' ');
  return bar;
}
inline constexpr uint8_t kBarInk = 1;
inline constexpr uint8_t kBarPaper = 193;

}  // namespace dovrel::screens
