/*
 * Holds the position, buttons and latch, and calls the program's handler when a host's MoveTo or
 * SetButton changes them. Reset, the range setters and SetPosition change the position without an
 * event. A press stays in the latch until a settling Poll.
 */
#include "host/machine/MouseDriver.h"

#include <algorithm>
#include <utility>

namespace dovrel::host::machine {
namespace {

// Clamping comes before narrowing: 65546 cast to int16_t first would be 10, but here it becomes
// 639 in the default X range. min must not exceed max, which the range setters ensure.
int16_t ClampTo(int value, int16_t min, int16_t max) {
  return static_cast<int16_t>(std::clamp(value, static_cast<int>(min), static_cast<int>(max)));
}

}  // namespace

void MouseDriver::Reset() {
  minX_ = 0;
  maxX_ = 639;
  minY_ = 0;
  maxY_ = 479;
  x_ = 320;
  y_ = 240;
  showLevel_ = -1;
  handler_ = {};
}

void MouseDriver::SetXRange(int16_t min, int16_t max) {
  minX_ = std::min(min, max);
  maxX_ = std::max(min, max);
  Clamp();
}

void MouseDriver::SetYRange(int16_t min, int16_t max) {
  minY_ = std::min(min, max);
  maxY_ = std::max(min, max);
  Clamp();
}

void MouseDriver::SetPosition(int16_t x, int16_t y) {
  x_ = x;
  y_ = y;
  Clamp();
}

void MouseDriver::SetEventHandler(MouseEventHandler handler) {
  handler_ = std::move(handler);
}

void MouseDriver::ShowPointer() {
  // The level stops at 0, as the driver's does.
  showLevel_ = std::min(showLevel_ + 1, 0);
}

// Hides nest: two hides from 0 give -2, and two shows are needed before the pointer counts as
// shown.
void MouseDriver::HidePointer() {
  --showLevel_;
}

bool MouseDriver::MoveTo(FramePoint to) {
  const int16_t x = ClampTo(to.x, minX_, maxX_);
  const int16_t y = ClampTo(to.y, minY_, maxY_);
  if (x == x_ && y == y_) {
    return false;  // the driver reports no movement that did not happen
  }
  x_ = x;
  y_ = y;
  Event();
  return true;
}

bool MouseDriver::SetButton(MouseButton button, bool down) {
  const auto bit = static_cast<uint8_t>(button);
  const auto buttons = static_cast<uint8_t>(down ? buttons_ | bit : buttons_ & ~bit);
  if (buttons == buttons_) {
    return false;
  }
  buttons_ = buttons;
  // A release leaves the latch alone, so a quick press and release still reads as down once.
  if (down) {
    latched_ = static_cast<uint8_t>(latched_ | bit);
  }
  if (button != MouseButton::kMiddle) {  // event mask 31: left and right only
    Event();
  }
  return true;
}

MouseReading MouseDriver::Poll(bool settles) {
  const MouseReading reading{x_, y_, static_cast<uint8_t>(buttons_ | latched_)};
  if (settles) {
    latched_ = 0;
  }
  return reading;
}

void MouseDriver::Clamp() {
  x_ = ClampTo(x_, minX_, maxX_);
  y_ = ClampTo(y_, minY_, maxY_);
}

void MouseDriver::Event() {
  if (!handler_ || inHandler_) {
    return;  // the driver does not raise events inside its own handler
  }
  const MouseReading at = Read();
  if (observer_) {
    observer_(at);
  }
  inHandler_ = true;
  // Without the reset, a handler that throws would block every later event.
  try {
    handler_(at.x, at.y);
  } catch (...) {
    inHandler_ = false;
    throw;
  }
  inHandler_ = false;
}

}  // namespace dovrel::host::machine
