// The driver calls, the polled state and the hot-zone tests.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

#include "input/Cursor.h"
#include "input/FakeMouseHost.h"
#include "input/Mouse.h"

namespace dovrel::input {
namespace {

using testing::FakeMouseHost;

TEST(MouseState, FieldsLieInTheirOrder) {
  // The screens copy the record whole to save and restore it.
  EXPECT_EQ(offsetof(MouseState, x), 0U);
  // Two 16-bit coordinates fill bytes 0 to 3, so the one-byte button flags start at 4 with no
  // padding.
  EXPECT_EQ(offsetof(MouseState, y), 2U);
  EXPECT_EQ(offsetof(MouseState, left), 4U);
  EXPECT_EQ(offsetof(MouseState, right), 5U);
  EXPECT_EQ(offsetof(MouseState, middle), 6U);
}

// A pointer position and the answer expected for it; the rectangle is in the test that loops over
// the cases.
struct PointerCase {
  int16_t x;
  int16_t y;
  bool inside;
};

// Inside means 10 < x < 100 and 20 < y < 200, so 11 and 99 pass for x while 10 and 100 fail.
TEST(PointerIn, EdgesAreOutside) {
  const PointerCase cases[] = {
      {10, 100, false}, {11, 100, true},   {99, 100, true},   {100, 100, false}, {50, 20, false},
      {50, 21, true},   {50, 199, true},   {50, 200, false},  {11, 21, true},    {99, 199, true},
      {10, 20, false},  {100, 200, false}, {-50, 100, false}, {50, -100, false}, {5000, 100, false},
  };
  for (const PointerCase& c : cases) {
    const MouseState mouse{c.x, c.y, 0, 0, 0};
    EXPECT_EQ(PointerIn(mouse, 10, 20, 100, 200), c.inside) << "(" << c.x << ", " << c.y << ")";
  }
}

// Read as unsigned, -5 would be 65531, and no x could lie above that and below 5: even (0, 0)
// would fail.
TEST(PointerIn, ComparesSigned) {
  const PointerCase cases[] = {
      {0, 0, true}, {-4, -4, true}, {-5, 0, false}, {0, -5, false}, {4, 4, true}, {5, 0, false},
  };
  for (const PointerCase& c : cases) {
    const MouseState mouse{c.x, c.y, 0, 0, 0};
    EXPECT_EQ(PointerIn(mouse, -5, -5, 5, 5), c.inside) << "(" << c.x << ", " << c.y << ")";
  }
}

// The flag passed in decides, not the buttons in the state: all three are 1 here, yet a flag of 0
// gives false at each point. Of the nine points just (50, 100) is inside.
TEST(ClickedIn, NeedsTheFlag) {
  for (const int16_t x : {int16_t{5}, int16_t{50}, int16_t{150}}) {
    for (const int16_t y : {int16_t{5}, int16_t{100}, int16_t{250}}) {
      MouseState mouse{x, y, 1, 1, 1};
      EXPECT_FALSE(ClickedIn(mouse, 0, 10, 20, 100, 200)) << "(" << x << ", " << y << ")";
      EXPECT_EQ(ClickedIn(mouse, mouse.left, 10, 20, 100, 200), PointerIn(mouse, 10, 20, 100, 200));
    }
  }
}

struct ButtonCase {
  uint8_t buttons;
  uint8_t left;
  uint8_t right;
  uint8_t middle;
};

// Bit 0 is left, bit 1 right and bit 2 middle; the last case sets the five higher bits, which must
// not reach a flag.
TEST(ReadMouse, TakesPositionAndTheThreeButtonBits) {
  const ButtonCase cases[] = {
      {0b000, 0, 0, 0}, {0b001, 1, 0, 0}, {0b010, 0, 1, 0},      {0b011, 1, 1, 0},
      {0b100, 0, 0, 1}, {0b111, 1, 1, 1}, {0b11111000, 0, 0, 0},
  };
  auto host = std::make_unique<FakeMouseHost>();
  Mouse mouse(*host);
  int16_t x = 0;
  for (const ButtonCase& c : cases) {
    // Braced values are evaluated left to right, so -x sees the raised x: the first case is (1,
    // -1). A new position each time exposes a stale read.
    host->pointer = {++x, static_cast<int16_t>(-x), c.buttons};
    mouse.ReadMouse();
    EXPECT_EQ(mouse.state.x, x);
    EXPECT_EQ(mouse.state.y, -x);
    EXPECT_EQ(mouse.state.left, c.left) << "buttons " << int{c.buttons};
    EXPECT_EQ(mouse.state.right, c.right) << "buttons " << int{c.buttons};
    EXPECT_EQ(mouse.state.middle, c.middle) << "buttons " << int{c.buttons};
  }
}

TEST(Mouse, MemberTestsUseTheStateAsLastRead) {
  auto host = std::make_unique<FakeMouseHost>();
  Mouse mouse(*host);
  host->pointer = {50, 100, 1};
  EXPECT_FALSE(mouse.PointerIn(10, 20, 100, 200));  // not read yet: (0, 0)
  mouse.ReadMouse();
  // The pointer leaves the rectangle without a new read, so the answers below must still come from
  // (50, 100).
  host->pointer = {0, 0, 0};
  EXPECT_TRUE(mouse.PointerIn(10, 20, 100, 200));
  EXPECT_TRUE(mouse.ClickedIn(mouse.state.left, 10, 20, 100, 200));
}

TEST(Mouse, ResetReportsTheDriverAndShutdownRemovesTheHandler) {
  auto host = std::make_unique<FakeMouseHost>();
  Mouse mouse(*host);
  Cursor cursor(*host);
  host->mousePresent = false;
  EXPECT_FALSE(mouse.ResetMouse());
  host->mousePresent = true;
  EXPECT_TRUE(mouse.ResetMouse());
  mouse.InstallCursorHandler(cursor);
  EXPECT_TRUE(host->HasHandler());
  mouse.ShutdownMouse();
  EXPECT_FALSE(host->HasHandler());
  // The fake counts a reset even when it reports no driver, so the failed call above is one of the
  // three.
  EXPECT_EQ(host->resets, 3);
}

}  // namespace
}  // namespace dovrel::input
