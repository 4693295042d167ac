#pragma once
// The window's keyboard in front of the shared BIOS buffer
// (machine/KeyBuffer.h): key presses and typed text become DOS codes, and
// hot keys are taken out before the program sees them. No SDL here: the
// host translates its events into these calls.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/keys/KeyMap.h"
#include "host/machine/KeyBuffer.h"

namespace dovrel::host::keys {

class Keyboard {
 public:
  // Types into `buffer` (the machine's); the default keyboard has its own.
  Keyboard() : buffer_(&own_) {}
  explicit Keyboard(machine::KeyBuffer& buffer) : buffer_(&buffer) {}
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  static constexpr size_t kCapacity = machine::KeyBuffer::kCapacity;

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
  void RequestQuit() { buffer_->RequestQuit(); }
  [[nodiscard]] bool Quitting() const { return buffer_->Quitting(); }

  [[nodiscard]] bool Waiting() const { return buffer_->Waiting(); }
  // The oldest code; Escape once quitting. Call only when Waiting().
  uint8_t Read() { return buffer_->Read(); }

 private:
  machine::KeyBuffer own_;
  machine::KeyBuffer* buffer_;
  bool swallowText_ = false;
};

}  // namespace dovrel::host::keys
