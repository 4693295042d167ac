#include "host/sdl/Keyboard.h"

namespace dovrel::host::sdl {

Keyboard::Press Keyboard::KeyDown(PhysicalKey key, KeyModifiers modifiers) {
  Press press;
  press.hotKey = HotKeyFor(key, modifiers);
  if (press.hotKey != HotKey::kNone) {
    swallowText_ = true;
    return press;
  }
  swallowText_ = false;
  const DosKey codes = DosCodesForKey(key);
  // An extended key goes in whole or not at all, so the buffer never holds
  // a 0 without its scan code.
  if (buffer_.size() + codes.count <= kCapacity) {
    for (uint8_t i = 0; i < codes.count; ++i) {
      buffer_.push_back(codes.codes[i]);
    }
    press.typed = codes;
  }
  return press;
}

void Keyboard::KeyUp() {
  swallowText_ = false;
}

std::string Keyboard::Text(std::string_view utf8) {
  if (swallowText_) {
    swallowText_ = false;
    return {};
  }
  std::string typed;
  for (const char code : TextToCp866(utf8)) {
    if (buffer_.size() < kCapacity) {
      buffer_.push_back(static_cast<uint8_t>(code));
      typed.push_back(code);
    }
  }
  return typed;
}

uint8_t Keyboard::Read() {
  if (quitting_ || buffer_.empty()) {
    return 27;
  }
  const uint8_t code = buffer_.front();
  buffer_.pop_front();
  return code;
}

}  // namespace dovrel::host::sdl
