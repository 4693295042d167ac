#pragma once
// The BIOS keyboard buffer as the SDL host fills it: key presses and typed
// text become DOS codes, hot keys are taken out before the program sees
// them, and a quit request turns every read into Escape. No SDL here: the
// host translates its events into these calls.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "host/sdl/KeyMap.h"

namespace dovrel::host::sdl {

class Keyboard {
 public:
  // Like the BIOS's 15-key buffer, a full buffer drops further keys, so a
  // held key cannot pile up work for later.
  static constexpr size_t kCapacity = 32;

  struct Press {
    HotKey hotKey = HotKey::kNone;  // the host acts on it; nothing typed
    DosKey typed;                   // what went into the buffer
  };

  // A key went down (or repeats). A hot key also swallows the text input
  // that the same press produces (Ctrl+Minus still types "-" on most layouts).
  Press KeyDown(PhysicalKey key, KeyModifiers modifiers);
  void KeyUp();
  // Text input; returns the codes that went into the buffer.
  std::string Text(std::string_view utf8);

  // From now on a key is always waiting and every read gives Escape.
  void RequestQuit() { quitting_ = true; }
  [[nodiscard]] bool Quitting() const { return quitting_; }

  [[nodiscard]] bool Waiting() const { return quitting_ || !buffer_.empty(); }
  // The oldest code; Escape once quitting. Call only when Waiting().
  uint8_t Read();

 private:
  std::deque<uint8_t> buffer_;
  bool swallowText_ = false;
  bool quitting_ = false;
};

}  // namespace dovrel::host::sdl
