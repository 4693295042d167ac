/*
 * Spells clock readings, audio formats and buttons as script words, and finds buttons and keys by
 * theirs. ButtonOfWord searches through ButtonWord and both key lookups scan kNamedKeys, so
 * reading and writing share one spelling.
 */
#include "host/machine/ScriptWords.h"

#include <cstdio>

namespace dovrel::host::machine {

std::string ClockWords(const ClockReading& clock) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", unsigned{clock.hours}, unsigned{clock.minutes},
                unsigned{clock.seconds}, unsigned{clock.hundredths});
  return std::string(kClockWord) + " " + text;
}

std::string AudioWords(const AudioFormat* opened) {
  if (opened == nullptr) {
    return std::string(kAudioWord) + " " + std::string(kNoAudioWord);
  }
  return std::string(kAudioWord) + " " + std::to_string(opened->rate) + " " +
         std::to_string(opened->channels) + " " + std::to_string(opened->bits);
}

std::string_view ButtonWord(MouseButton button) {
  switch (button) {
    case MouseButton::kLeft:
      return "left";
    case MouseButton::kRight:
      return "right";
    case MouseButton::kMiddle:
      return "middle";
  }
  // Reached only by a value that is no single enumerator, such as 3 (left and right bits
  // together).
  return "left";
}

std::optional<MouseButton> ButtonOfWord(std::string_view word) {
  for (const MouseButton button : {MouseButton::kLeft, MouseButton::kRight, MouseButton::kMiddle}) {
    if (ButtonWord(button) == word) {
      return button;
    }
  }
  return std::nullopt;
}

const NamedKey* KeyOfName(std::string_view name) {
  for (const NamedKey& key : kNamedKeys) {
    if (key.name == name) {
      return &key;
    }
  }
  return nullptr;
}

// The first match wins, so 27 with scan 0 gives "esc", not "escape". Both numbers must match: 0
// and 72 is "up", 72 and 0 has no name.
const NamedKey* NameOfKey(uint8_t code, uint8_t scan) {
  for (const NamedKey& key : kNamedKeys) {
    if (key.code == code && key.scan == scan) {
      return &key;
    }
  }
  return nullptr;
}

}  // namespace dovrel::host::machine
