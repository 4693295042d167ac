/*
 * Polls for Escape, calling ReadKey only once KeyWaiting has reported a key.
 */
#include "input/Keyboard.h"

namespace dovrel::input {

namespace {
constexpr uint8_t kEscape = 27;
}

bool EscapePressed(host::Host& host) {
  if (!host.KeyWaiting()) {
    return false;
  }
  return host.ReadKey() == kEscape;
}

}  // namespace dovrel::input
