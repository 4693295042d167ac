/*
 * Sorts key events into hot keys and DOS codes for the buffer; swallowText_ ties a hot key press
 * to the text event that follows it.
 */
#include "host/keys/Keyboard.h"

#include <span>

namespace dovrel::host::keys {

Keyboard::Press Keyboard::KeyDown(PhysicalKey key, KeyModifiers modifiers) {
  Press press;
  press.hotKey = HotKeyFor(key, modifiers);
  if (press.hotKey != HotKey::kNone) {
    swallowText_ = true;
    return press;
  }
  swallowText_ = false;
  const DosKey codes = DosCodesForKey(key);
  if (buffer_->Push(std::span<const uint8_t>(codes.codes.data(), codes.count))) {
    press.typed = codes;
  }
  return press;
}

void Keyboard::KeyUp() {
  // A hot key that produced no text must not eat the next typed character.
  swallowText_ = false;
}

std::string Keyboard::Text(std::string_view utf8) {
  if (swallowText_) {
    swallowText_ = false;
    return {};
  }
  std::string typed;
  for (const char code : TextToCp866(utf8)) {
    const auto byte = static_cast<uint8_t>(code);
    // Codes the buffer refuses are left out of the result.
    if (buffer_->Push(std::span<const uint8_t>(&byte, 1))) {
      typed.push_back(code);
    }
  }
  return typed;
}

}  // namespace dovrel::host::keys
