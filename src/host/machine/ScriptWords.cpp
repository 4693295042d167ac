#include "host/machine/ScriptWords.h"

namespace dovrel::host::machine {

std::string_view ButtonWord(MouseButton button) {
  switch (button) {
    case MouseButton::kLeft:
      return "left";
    case MouseButton::kRight:
      return "right";
    case MouseButton::kMiddle:
      return "middle";
  }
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

const NamedKey* NameOfKey(uint8_t code, uint8_t scan) {
  for (const NamedKey& key : kNamedKeys) {
    if (key.code == code && key.scan == scan) {
      return &key;
    }
  }
  return nullptr;
}

}  // namespace dovrel::host::machine
