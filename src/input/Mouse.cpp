/*
 * Passes calls to the host's mouse driver and unpacks its readings into `state`, which the
 * hot-zone tests and Consume methods then use.
 */
#include "input/Mouse.h"

#include "input/Cursor.h"

namespace dovrel::input {

bool Mouse::ResetMouse() {
  return host_.MouseReset();
}

void Mouse::ReadMouse() {
  const host::MouseReading reading = host_.MouseRead();
  state.x = reading.x;
  state.y = reading.y;
  // One bit per button: a reading of 5 (binary 101) gives left 1, right 0, middle 1.
  state.left = static_cast<uint8_t>(reading.buttons & 1U);
  state.right = static_cast<uint8_t>((reading.buttons >> 1U) & 1U);
  state.middle = static_cast<uint8_t>((reading.buttons >> 2U) & 1U);
}

void Mouse::SetMousePosition(int16_t x, int16_t y) {
  host_.MouseSetPosition(x, y);
}

void Mouse::SetMouseXRange(int16_t min, int16_t max) {
  host_.MouseSetXRange(min, max);
}

void Mouse::SetMouseYRange(int16_t min, int16_t max) {
  host_.MouseSetYRange(min, max);
}

void Mouse::InstallCursorHandler(Cursor& cursor) {
  // The lambda holds the cursor by reference, not a copy.
  host_.MouseSetEventHandler([&cursor](int16_t x, int16_t y) { cursor.CursorEventHandler(x, y); });
}

void Mouse::ShutdownMouse() {
  static_cast<void>(host_.MouseReset());
}

}  // namespace dovrel::input
