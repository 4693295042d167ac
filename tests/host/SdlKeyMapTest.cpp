// The SDL host's keyboard: keys to DOS codes, hot keys, typed text in code
// page 866, and the BIOS buffer they fill.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/keys/KeyMap.h"
#include "host/keys/Keyboard.h"

namespace dovrel::host::keys {
namespace {

// Checks the keyboard at two levels: the free mapping functions, tried against tables of cases,
// and the Keyboard object, whose buffer is filled through KeyDown and Text and emptied through
// Waiting and Read. Codes and Drain turn a key's code array and the buffer into vectors, so that a
// whole sequence is compared at once. A press and the text it produces reach Keyboard as separate
// calls, and the press decides whether the text that follows is typed or swallowed, so the order
// of calls in these tests matters.
std::vector<int> Codes(const DosKey& key) {
  // Entries past count are not part of the key and stay out of the comparison. A count of 0 gives
  // an empty vector, which is how the table writes a key that types nothing.
  return std::vector<int>(key.codes.begin(), key.codes.begin() + key.count);
}

std::vector<int> Drain(Keyboard& keyboard) {
  std::vector<int> codes;
  // The limit of 100 ends the loop on a keyboard that never runs dry, as after RequestQuit. It
  // must not fall below Keyboard::kCapacity, or the full-buffer test would see a shortened result.
  while (keyboard.Waiting() && codes.size() < 100) {
    codes.push_back(keyboard.Read());
  }
  return codes;
}

TEST(SdlKeyMap, KeysGiveTheirDosCodes) {
  struct Case {
    PhysicalKey key;
    std::vector<int> codes;
  };
  // A plain key is one code; an extended key is two, a 0 and then its scan code, so Up is 0, 72.
  std::vector<Case> cases = {
      {PhysicalKey::kEscape, {27}},
      {PhysicalKey::kEnter, {13}},
      {PhysicalKey::kKeypadEnter, {13}},
      {PhysicalKey::kBackspace, {8}},
      {PhysicalKey::kTab, {9}},
      {PhysicalKey::kUp, {0, 72}},
      {PhysicalKey::kDown, {0, 80}},
      {PhysicalKey::kLeft, {0, 75}},
      {PhysicalKey::kRight, {0, 77}},
      {PhysicalKey::kHome, {0, 71}},
      {PhysicalKey::kEnd, {0, 79}},
      {PhysicalKey::kPageUp, {0, 73}},
      {PhysicalKey::kPageDown, {0, 81}},
      {PhysicalKey::kInsert, {0, 82}},
      {PhysicalKey::kDelete, {0, 83}},
      // Characters come as text input, in the reader's layout.
      {PhysicalKey::kSpace, {}},
      {PhysicalKey::kM, {}},
      {PhysicalKey::kMinus, {}},
      {PhysicalKey::kF11, {}},
      {static_cast<PhysicalKey>(4), {}},
  };
  // The order matters: the index is added to the scan code of F1, so i = 0 expects {0, 59} and i =
  // 9 expects {0, 68} for F10.
  const PhysicalKey functionKeys[] = {PhysicalKey::kF1, PhysicalKey::kF2, PhysicalKey::kF3, PhysicalKey::kF4,
                                      PhysicalKey::kF5, PhysicalKey::kF6, PhysicalKey::kF7, PhysicalKey::kF8,
                                      PhysicalKey::kF9, PhysicalKey::kF10};
  for (int i = 0; i < 10; ++i) {
    cases.push_back({functionKeys[i], {0, 59 + i}});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(Codes(DosCodesForKey(c.key)), c.codes) << "scancode " << static_cast<int>(c.key);
  }
}

TEST(SdlKeyMap, HotKeysNeedTheirModifiers) {
  const KeyModifiers none{};
  // The flags are positional: ctrl, alt, shift.
  const KeyModifiers ctrl{true, false, false};
  const KeyModifiers alt{false, true, false};
  const KeyModifiers ctrlAlt{true, true, false};
  const KeyModifiers shift{false, false, true};
  struct Case {
    PhysicalKey key;
    KeyModifiers modifiers;
    HotKey expected;
  };
  // Modifiers must match exactly for Enter and Minus, where Ctrl and Alt together give nothing,
  // while F12 works with Shift held as well.
  const Case cases[] = {
      {PhysicalKey::kEnter, alt, HotKey::kFullscreen},
      {PhysicalKey::kKeypadEnter, alt, HotKey::kFullscreen},
      {PhysicalKey::kEnter, none, HotKey::kNone},
      {PhysicalKey::kEnter, ctrlAlt, HotKey::kNone},
      {PhysicalKey::kF12, none, HotKey::kScreenshot},
      {PhysicalKey::kF12, shift, HotKey::kScreenshot},
      {PhysicalKey::kM, ctrl, HotKey::kMute},
      {PhysicalKey::kM, none, HotKey::kNone},
      {PhysicalKey::kM, alt, HotKey::kNone},
      {PhysicalKey::kMinus, ctrl, HotKey::kVolumeDown},
      {PhysicalKey::kKeypadMinus, ctrl, HotKey::kVolumeDown},
      {PhysicalKey::kMinus, none, HotKey::kNone},
      {PhysicalKey::kMinus, ctrlAlt, HotKey::kNone},  // AltGr on some systems
      {PhysicalKey::kEquals, ctrl, HotKey::kVolumeUp},
      {PhysicalKey::kKeypadPlus, ctrl, HotKey::kVolumeUp},
      {PhysicalKey::kKeypadPlus, none, HotKey::kNone},
      {PhysicalKey::kEscape, ctrl, HotKey::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HotKeyFor(c.key, c.modifiers), c.expected) << "scancode " << static_cast<int>(c.key) << " ctrl "
                                                         << c.modifiers.ctrl << " alt " << c.modifiers.alt;
  }
}

TEST(SdlKeyMap, TextBecomesCodePage866) {
  struct Case {
    std::string utf8;
    std::string cp866;
  };
  // The output has one byte per character whatever its UTF-8 length: the four bytes of the fifth
  // case become 9F EF. A character without a usable code disappears and leaves no placeholder. In
  // "\x80x" the escape ends at the x because that is no hex digit; a letter from a to f there
  // would be taken into the number.
  const Case cases[] = {
      {"a", "a"},
      {" ", " "},
      {"Z9", "Z9"},
      {"\xD0\x90", "\x80"},              // А
      {"\xD0\xAF\xD1\x8F", "\x9F\xEF"},  // Яя
      {"\xD1\x91", "\xF1"},              // ё
      {"\xE2\x84\x96", "\xFC"},          // №
      {"\xE2\x82\xAC", ""},              // € has no code
      {"\xE2\x98\xBA", ""},              // ☺ is the glyph of code 1, no key
      {"\xC3", ""},                      // a truncated character
      {"\xD0\x90\xC3x", "\x80x"},        // the bad byte alone is dropped
      {"\x7F", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextToCp866(c.utf8), c.cp866) << "text of " << c.utf8.size() << " bytes";
  }
}

TEST(SdlKeyboard, ExtendedAndTypedKeysQueueInOrder) {
  Keyboard keyboard;
  EXPECT_FALSE(keyboard.Waiting());
  keyboard.KeyDown(PhysicalKey::kUp, {});
  keyboard.KeyUp();
  // Space: the key press types nothing, its text does, once.
  keyboard.KeyDown(PhysicalKey::kSpace, {});
  // Text returns what it accepted, already in code page 866, and queues the same bytes.
  EXPECT_EQ(keyboard.Text(" "), " ");
  keyboard.KeyUp();
  // Text that comes with no key press before it is typed too.
  EXPECT_EQ(keyboard.Text("\xD0\xB6"), "\xA6");  // ж
  // The last code is expected as 166, so Read has to give bytes above 127 as positive numbers, not
  // as sign-extended chars.
  EXPECT_EQ(Drain(keyboard), (std::vector<int>{0, 72, 32, 0xA6}));
}

TEST(SdlKeyboard, AHotKeySwallowsTheTextOfItsPress) {
  Keyboard keyboard;
  const Keyboard::Press press = keyboard.KeyDown(PhysicalKey::kMinus, KeyModifiers{true, false, false});
  EXPECT_EQ(press.hotKey, HotKey::kVolumeDown);
  EXPECT_EQ(press.typed.count, 0);
  // The text event still comes after the hot key's press; it must return nothing and leave nothing
  // in the buffer.
  EXPECT_EQ(keyboard.Text("-"), "");
  keyboard.KeyUp();
  // The same key without Ctrl types its character again.
  EXPECT_EQ(keyboard.KeyDown(PhysicalKey::kMinus, {}).hotKey, HotKey::kNone);
  EXPECT_EQ(keyboard.Text("-"), "-");
  EXPECT_EQ(Drain(keyboard), (std::vector<int>{'-'}));
}

TEST(SdlKeyboard, AFullBufferNeverSplitsAnExtendedKey) {
  Keyboard keyboard;
  // This leaves exactly one free place. Down needs two, so it is refused whole with a count of 0,
  // and the free place then still takes the "y" of "yz" while the "z" is dropped.
  EXPECT_EQ(keyboard.Text(std::string(Keyboard::kCapacity - 1, 'x')).size(), Keyboard::kCapacity - 1);
  EXPECT_EQ(keyboard.KeyDown(PhysicalKey::kDown, {}).typed.count, 0);
  EXPECT_EQ(keyboard.Text("yz"), "y");
  const std::vector<int> codes = Drain(keyboard);
  ASSERT_EQ(codes.size(), Keyboard::kCapacity);
  EXPECT_EQ(codes.back(), 'y');
  // A 0 in the buffer would be the first half of the refused Down key, which a reader would join
  // with whatever code came next.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 0);
}

TEST(SdlKeyboard, AQuitRequestReadsEscapeForever) {
  Keyboard keyboard;
  // The "a" is still unread when the quit comes, yet the first Read already gives 27: the request
  // goes ahead of waiting keys.
  keyboard.Text("a");
  keyboard.RequestQuit();
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(keyboard.Waiting());
    EXPECT_EQ(keyboard.Read(), 27);
  }
}

}  // namespace
}  // namespace dovrel::host::keys
