/*
 * Translates key presses and typed text into the codes a DOS program reads, by lookups that hold
 * no state. One press can reach both DosCodesForKey and TextToCp866, so a key that arrives as text
 * gets no codes from the first; otherwise it would be typed twice.
 */
#include "host/keys/KeyMap.h"

#include "codec/Cp866.h"

namespace dovrel::host::keys {
namespace {

constexpr DosKey Ordinary(uint8_t code) {
  return DosKey{{code, 0}, 1};
}
constexpr DosKey Extended(uint8_t scanCode) {
  return DosKey{{0, scanCode}, 2};
}

}  // namespace

DosKey DosCodesForKey(PhysicalKey key) {
  const int number = static_cast<int>(key);
  // This relies on F1 to F10 having consecutive values: kF3 is 60, so 59 + 60 - 58 gives 61. F11
  // and F12 lie outside the range and get no codes.
  if (number >= static_cast<int>(PhysicalKey::kF1) && number <= static_cast<int>(PhysicalKey::kF10)) {
    // F1..F10 are the BIOS scan codes 59..68.
    return Extended(static_cast<uint8_t>(59 + number - static_cast<int>(PhysicalKey::kF1)));
  }
  switch (key) {
    case PhysicalKey::kEscape:
      return Ordinary(27);
    case PhysicalKey::kEnter:
    case PhysicalKey::kKeypadEnter:
      return Ordinary(13);
    case PhysicalKey::kBackspace:
      return Ordinary(8);
    case PhysicalKey::kTab:
      return Ordinary(9);
    case PhysicalKey::kUp:
      return Extended(72);
    case PhysicalKey::kDown:
      return Extended(80);
    case PhysicalKey::kLeft:
      return Extended(75);
    case PhysicalKey::kRight:
      return Extended(77);
    case PhysicalKey::kHome:
      return Extended(71);
    case PhysicalKey::kEnd:
      return Extended(79);
    case PhysicalKey::kPageUp:
      return Extended(73);
    case PhysicalKey::kPageDown:
      return Extended(81);
    case PhysicalKey::kInsert:
      return Extended(82);
    case PhysicalKey::kDelete:
      return Extended(83);
    default:
      // Space, letters and digits come as text, typed in the reader's layout.
      return DosKey{};
  }
}

HotKey HotKeyFor(PhysicalKey key, KeyModifiers modifiers) {
  switch (key) {
    case PhysicalKey::kEnter:
    case PhysicalKey::kKeypadEnter:
      // Ctrl and Alt together match none of the chords here or below, while F12 ignores modifiers.
      // Shift is not looked at, so Ctrl+Shift+Equals still raises the volume.
      return modifiers.alt && !modifiers.ctrl ? HotKey::kFullscreen : HotKey::kNone;
    case PhysicalKey::kF12:
      return HotKey::kScreenshot;
    case PhysicalKey::kM:
      return modifiers.ctrl && !modifiers.alt ? HotKey::kMute : HotKey::kNone;
    case PhysicalKey::kMinus:
    case PhysicalKey::kKeypadMinus:
      return modifiers.ctrl && !modifiers.alt ? HotKey::kVolumeDown : HotKey::kNone;
    case PhysicalKey::kEquals:
    case PhysicalKey::kKeypadPlus:
      return modifiers.ctrl && !modifiers.alt ? HotKey::kVolumeUp : HotKey::kNone;
    default:
      return HotKey::kNone;
  }
}

std::string TextToCp866(std::string_view utf8) {
  std::string codes;
  size_t start = 0;
  while (start < utf8.size()) {
    // One character: its lead byte and the continuation bytes after it.
    size_t end = start + 1;
    // The first byte is taken whatever it is, so a stray continuation byte cannot stall the loop.
    while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0U) == 0x80U) {
      ++end;
    }
    // Converting one character at a time means that one without a code costs only itself, not the
    // whole text.
    const auto converted = codec::Utf8ToCp866(utf8.substr(start, end - start));
    if (converted && converted->size() == 1) {
      // Where char is signed, a code such as 0x86 would be negative and fail the test below; the
      // cast makes it 134.
      const auto code = static_cast<unsigned char>((*converted)[0]);
      // The keyboard types printable codes only; a control glyph is no key.
      if (code >= 32 && code != 127) {
        codes.push_back(static_cast<char>(code));
      }
    }
    start = end;
  }
  return codes;
}

}  // namespace dovrel::host::keys
