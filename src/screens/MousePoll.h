#pragma once
// The first step of every pass of a screen's loop: keep the last mouse state,
// read the new one, and tell whether the pass has anything to act on.

#include <cstdint>

#include "host/Host.h"
#include "input/Mouse.h"
#include "input/MouseState.h"

namespace dovrel::screens {

// What of the buttons wakes a pass, besides a moved pointer and a waiting key.
enum class ButtonNews : uint8_t {
  kChanged,  // the left or right button went down or up
  kDown,     // the left or right button is down, held or not
};

// previous = mouse.state, then ReadMouse; true if the pointer moved, the
// buttons are news by `buttons`, or a key waits (asked only when nothing
// else is news).
[[nodiscard]] bool ReadMouseNews(input::Mouse& mouse, host::Host& host, input::MouseState& previous,
                                 ButtonNews buttons);

}  // namespace dovrel::screens
