// The mouse and the cursor over the headless host: script steps reach the
// cursor's handler at the program's polls, and the driver's ranges keep the
// cursor block on the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "host/HostSettings.h"
#include "host/headless/HeadlessHost.h"
#include "input/Cursor.h"
#include "input/Mouse.h"

namespace dovrel::input {
namespace {

class CursorOnHeadless : public ::testing::Test {
 protected:
  CursorOnHeadless() {
    host->SetMode(0x101);
    cursor.HideCursor();  // as start-up does, before the handler is installed
    mouse.SetMouseXRange(0, 624);
    mouse.SetMouseYRange(0, 464);
    mouse.SetMousePosition(320, 200);
    mouse.InstallCursorHandler(cursor);
  }

  // Polls until the script is done, as a screen's loop would. (A poll that
  // finds the script empty begins the quit request, after which no step
  // runs: add a script before the first poll.)
  void RunScript(const std::string& script) {
    host->AddScript(script);
    PollUntilDone();
  }
  void PollUntilDone() {
    for (int polls = 0; polls < 1000 && host->StepsLeft() > 0; ++polls) {
      mouse.ReadMouse();
    }
    ASSERT_EQ(host->StepsLeft(), 0U);
  }

  // Pixels that are not 0, outside the block at (x, y).
  [[nodiscard]] size_t PaintedOutside(int x, int y) const {
    const auto pixels = host->Frame().Pixels();
    size_t count = 0;
    for (uint32_t address = 0; address < pixels.size(); ++address) {
      const int px = static_cast<int>(address % 640);
      const int py = static_cast<int>(address / 640);
      const bool inside = px >= x && px < x + kCursorSize && py >= y && py < y + kCursorSize;
      count += !inside && pixels[address] != 0 ? 1U : 0U;
    }
    return count;
  }

  [[nodiscard]] bool AllBlack() const {
    const auto pixels = host->Frame().Pixels();
    return std::all_of(pixels.begin(), pixels.end(), [](uint8_t p) { return p == 0; });
  }

  [[nodiscard]] bool ArrowAt(int x, int y) const {
    for (size_t index = 0; index < kCursorBytes; ++index) {
      const auto address = static_cast<uint32_t>((y + static_cast<int>(index / kCursorSize)) * 640 + x +
                                                 static_cast<int>(index % kCursorSize));
      if (host->Frame().Get(address) != CursorBitmap[index]) {
        return false;
      }
    }
    return true;
  }

  std::unique_ptr<host::headless::HeadlessHost> host =
      std::make_unique<host::headless::HeadlessHost>(host::HostSettings{});
  Mouse mouse{*host};
  Cursor cursor{*host};
};

TEST_F(CursorOnHeadless, FollowsScriptMovesAndStaysInsideTheRanges) {
  host->AddScript("wait 5\nmove 100 50\nmove 700 500\n");
  cursor.ShowCursor();
  EXPECT_TRUE(ArrowAt(320, 200));
  PollUntilDone();
  EXPECT_EQ(mouse.state.x, 624);
  EXPECT_EQ(mouse.state.y, 464);
  EXPECT_TRUE(ArrowAt(624, 464));
  EXPECT_EQ(PaintedOutside(624, 464), 0U);
  cursor.HideCursor();
  EXPECT_TRUE(AllBlack());
}

TEST_F(CursorOnHeadless, EventsBeforeTheFirstShowDrawNothing) {
  RunScript("move 100 50\ndown left\nup left\nmove 200 60\n");
  EXPECT_TRUE(AllBlack());
  cursor.ShowCursor();
  EXPECT_TRUE(ArrowAt(200, 60));
}

TEST_F(CursorOnHeadless, ReadMouseGivesTheButtonsHeld) {
  RunScript("down left\ndown right\n");
  EXPECT_EQ(mouse.state.left, 1);
  EXPECT_EQ(mouse.state.right, 1);
  EXPECT_EQ(mouse.state.middle, 0);
  RunScript("up left\ndown middle\n");
  EXPECT_EQ(mouse.state.left, 0);
  EXPECT_EQ(mouse.state.right, 1);
  EXPECT_EQ(mouse.state.middle, 1);
}

TEST_F(CursorOnHeadless, ShutdownRemovesTheHandler) {
  EXPECT_TRUE(host->HasMouseHandler());
  mouse.ShutdownMouse();
  EXPECT_FALSE(host->HasMouseHandler());
}

}  // namespace
}  // namespace dovrel::input
