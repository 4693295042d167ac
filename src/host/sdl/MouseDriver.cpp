/*
 * Keeps a mouse position inside settable ranges, beside a button mask and a show level. MoveTo
 * stores clamped coordinates, while the setters of range and position store theirs and then call
 * Clamp, so x_ and y_ are in range when each returns. SetButton notes presses in
 * pressedSincePoll_, which Poll merges into its reading and empties.
 */
#include "host/sdl/MouseDriver.h"

#include <algorithm>
#include <utility>

namespace dovrel::host::sdl {
namespace {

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
}

void MouseDriver::SetXRange(int16_t min, int16_t max) {
  if (min > max) {
    // std::clamp is undefined when its low bound exceeds its high one, so the pair must be in
    // order before Clamp uses it.
    std::swap(min, max);
  }
  minX_ = min;
  maxX_ = max;
  Clamp();
}

void MouseDriver::SetYRange(int16_t min, int16_t max) {
  if (min > max) {
    std::swap(min, max);
  }
  minY_ = min;
  maxY_ = max;
  Clamp();
}

void MouseDriver::SetPosition(int16_t x, int16_t y) {
  x_ = x;
  y_ = y;
  Clamp();
}

bool MouseDriver::MoveTo(FramePoint to) {
  const int16_t x = ClampTo(to.x, minX_, maxX_);
  const int16_t y = ClampTo(to.y, minY_, maxY_);
  const bool moved = x != x_ || y != y_;
  x_ = x;
  y_ = y;
  return moved;
}

bool MouseDriver::SetButton(MouseButton button, bool down) {
  const auto bit = static_cast<uint8_t>(button);
  const auto buttons = static_cast<uint8_t>(down ? buttons_ | bit : buttons_ & ~bit);
  const bool changed = buttons != buttons_;
  buttons_ = buttons;
  if (down) {
    pressedSincePoll_ = static_cast<uint8_t>(pressedSincePoll_ | bit);
  }
  return changed;
}

MouseReading MouseDriver::Poll() {
  const MouseReading reading{x_, y_, static_cast<uint8_t>(buttons_ | pressedSincePoll_)};
  pressedSincePoll_ = 0;
  return reading;
}

void MouseDriver::ShowPointer() {
  // The level stops at 0, as the driver's does.
  showLevel_ = std::min(showLevel_ + 1, 0);
}

void MouseDriver::HidePointer() {
  // Hides add up: from 0, two hides give -2, and PointerShown is true again only after two shows.
  --showLevel_;
}

void MouseDriver::Clamp() {
  x_ = ClampTo(x_, minX_, maxX_);
  y_ = ClampTo(y_, minY_, maxY_);
}

}  // namespace dovrel::host::sdl
