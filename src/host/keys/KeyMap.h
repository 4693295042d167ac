#pragma once
// What a key press means to the magazine, without SDL: the DOS codes a key
// puts into the BIOS buffer, the host's own hot keys, and typed text in code
// page 866. Physical keys carry their USB HID usage numbers, which are SDL's
// scancodes too (host/sdl/PhysicalKeys.cpp checks that), so hot keys work on any layout and
// tests can call all of this without a window.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dovrel::host::keys {

// The physical keys the host gives a meaning to; any other scancode is a
// value of this type as well and means nothing.
enum class PhysicalKey : int {
  kM = 16,
  kEnter = 40,
  kEscape = 41,
  kBackspace = 42,
  kTab = 43,
  kSpace = 44,
  kMinus = 45,
  kEquals = 46,
  kF1 = 58,
  kF2 = 59,
  kF3 = 60,
  kF4 = 61,
  kF5 = 62,
  kF6 = 63,
  kF7 = 64,
  kF8 = 65,
  kF9 = 66,
  kF10 = 67,
  kF11 = 68,
  kF12 = 69,
  kInsert = 73,
  kHome = 74,
  kPageUp = 75,
  kDelete = 76,
  kEnd = 77,
  kPageDown = 78,
  kRight = 79,
  kLeft = 80,
  kDown = 81,
  kUp = 82,
  kKeypadMinus = 86,
  kKeypadPlus = 87,
  kKeypadEnter = 88,
};

struct KeyModifiers {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
};

// The codes one key press puts into the BIOS buffer: one for an ordinary
// key, 0 then the scan code for an extended key, none for a key whose
// character arrives as text input (letters, digits, space) or that DOS
// leaves alone.
struct DosKey {
  std::array<uint8_t, 2> codes{};
  uint8_t count = 0;

  friend bool operator==(const DosKey&, const DosKey&) = default;
};

DosKey DosCodesForKey(PhysicalKey key);

enum class HotKey { kNone, kFullscreen, kScreenshot, kMute, kVolumeDown, kVolumeUp };

// The host's own keys, which never reach the program: Alt+Enter, F12,
// Ctrl+M, Ctrl+Minus, Ctrl+Equals (and Ctrl with the keypad's minus/plus).
HotKey HotKeyFor(PhysicalKey key, KeyModifiers modifiers);

// Text input (UTF-8, as the layout produced it) to the code page 866 codes it
// types; characters without a printable code (control codes, characters
// outside the code page, malformed bytes) are dropped.
std::string TextToCp866(std::string_view utf8);

}  // namespace dovrel::host::keys
