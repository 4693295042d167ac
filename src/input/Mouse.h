#pragma once
// The mouse driver's calls and the polled state. `state` is written only by
// ReadMouse, on the main thread; the cursor's event handler never touches it.
// The screens consume a press (ConsumeLeft, ConsumeRight) once they have
// acted on it, so that one press is not acted on twice.

#include <cstdint>

#include "host/Host.h"
#include "input/MouseState.h"

namespace dovrel::input {

class Cursor;

class Mouse {
 public:
  explicit Mouse(host::Host& host) : host_(host) {}
  Mouse(const Mouse&) = delete;
  Mouse& operator=(const Mouse&) = delete;

  MouseState state;

  // Resets the driver; false if no mouse answered.
  bool ResetMouse();
  // Copies the driver's position and buttons (bits 0, 1, 2) into `state`.
  void ReadMouse();
  void SetMousePosition(int16_t x, int16_t y);
  void SetMouseXRange(int16_t min, int16_t max);
  void SetMouseYRange(int16_t min, int16_t max);
  // Has the driver run cursor.CursorEventHandler on every movement and
  // left/right button change. The cursor must outlive the registration
  // (until ShutdownMouse).
  void InstallCursorHandler(Cursor& cursor);
  // Resets the driver again, which also removes the event handler; the
  // result does not matter at exit.
  void ShutdownMouse();

  // The hot-zone tests on `state` as last read.
  [[nodiscard]] bool PointerIn(int16_t x1, int16_t y1, int16_t x2, int16_t y2) const {
    return input::PointerIn(state, x1, y1, x2, y2);
  }
  [[nodiscard]] bool ClickedIn(uint8_t flag, int16_t x1, int16_t y1, int16_t x2, int16_t y2) const {
    return input::ClickedIn(state, flag, x1, y1, x2, y2);
  }
  [[nodiscard]] bool PointerIn(const format::Zone& zone) const { return input::PointerIn(state, zone); }
  [[nodiscard]] bool ClickedIn(uint8_t flag, const format::Zone& zone) const {
    return input::ClickedIn(state, flag, zone);
  }

  // A screen that has acted on a press consumes it, so that the next pass
  // does not act on the same press again.
  void ConsumeLeft() { state.left = 0; }
  void ConsumeRight() { state.right = 0; }
  void ConsumeButtons() {
    ConsumeLeft();
    ConsumeRight();
  }

 private:
  host::Host& host_;
};

}  // namespace dovrel::input
