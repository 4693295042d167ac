#pragma once
// The polled mouse state and the hot-zone tests. The screens copy the whole
// record to save and restore it, so its fields keep this order.

#include <cstdint>

#include "format/ScreenLayout.h"

namespace dovrel::input {

struct MouseState {
  int16_t x = 0;       // pointer column in pixels, as the driver reports it
  int16_t y = 0;       // pointer row in pixels
  uint8_t left = 0;    // 1 while the left button is down
  uint8_t right = 0;   // 1 while the right button is down
  uint8_t middle = 0;  // 1 while the middle button is down
};

// True if x1 < x < x2 and y1 < y < y2: hot zones are open rectangles, so a
// pointer on an edge is outside. Signed comparisons throughout.
[[nodiscard]] constexpr bool PointerIn(const MouseState& mouse, int16_t x1, int16_t y1, int16_t x2,
                                       int16_t y2) {
  return x1 < mouse.x && mouse.x < x2 && y1 < mouse.y && mouse.y < y2;
}

// True if the button flag is set and the pointer is in the open rectangle.
// Callers pass mouse.left as the flag.
[[nodiscard]] constexpr bool ClickedIn(const MouseState& mouse, uint8_t flag, int16_t x1, int16_t y1,
                                       int16_t x2, int16_t y2) {
  return flag != 0 && PointerIn(mouse, x1, y1, x2, y2);
}

[[nodiscard]] constexpr bool PointerIn(const MouseState& mouse, const format::Zone& zone) {
  return PointerIn(mouse, zone.x1, zone.y1, zone.x2, zone.y2);
}
[[nodiscard]] constexpr bool ClickedIn(const MouseState& mouse, uint8_t flag, const format::Zone& zone) {
  return ClickedIn(mouse, flag, zone.x1, zone.y1, zone.x2, zone.y2);
}

}  // namespace dovrel::input
