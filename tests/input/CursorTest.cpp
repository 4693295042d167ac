// The software cursor's protocol: what each sequence of driver events and
// main-thread calls leaves on the screen.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "input/Cursor.h"
#include "input/FakeMouseHost.h"
#include "input/Mouse.h"

namespace dovrel::input {
namespace {

using testing::FakeMouseHost;
using Image = std::vector<uint8_t>;

// The tests drive a Cursor and a Mouse that share one fake host, then compare its frame with an
// image worked out separately. Driver events enter through the host's Move and reach the cursor by
// the installed handler, while show, hide, freeze and thaw are called directly, as the main thread
// would. A table covers chosen sequences, two tests look at the state and at an event inside a
// show, and random interleavings check the general rule against a model of what was drawn. In all
// of them the cursor is hidden once before the handler is installed.
constexpr int kWidth = host::FrameBuffer::kWidth;
constexpr int kHeight = host::FrameBuffer::kHeight;

// Row by row address with no range check: a negative result would wrap to a huge number, so
// callers clip first.
uint32_t At(int x, int y) {
  return static_cast<uint32_t>(y * kWidth + x);
}

// Every colour appears, the cursor's own 241 and 255 included.
Image Background() {
  Image image(host::FrameBuffer::kSize);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The cast keeps the sum modulo 256. Since 7 is odd, 256 neighbouring pixels in a row take
      // 256 different values.
      image[At(x, y)] = static_cast<uint8_t>(x * 7 + y * 13);
    }
  }
  return image;
}

// The frame a test draws over the cursor: plenty of 241 and 255 in it.
uint8_t NewFramePixel(int x, int y) {
  // Two of three diagonals carry the cursor's own colours. The third stays below 200, so it can
  // never be mistaken for them.
  switch ((x + y) % 3) {
    case 0:
      return format::kCursorFill;
    case 1:
      return format::kCursorOutline;
    default:
      return static_cast<uint8_t>((x * y) % 200);
  }
}
// Holds the whole block at (100, 100) and stays clear of (300, 300), the two places where the
// sequences with a new frame put the pointer.
constexpr int kFrameLeft = 80, kFrameTop = 80, kFrameRight = 200, kFrameBottom = 200;  // exclusive ends

void DrawNewFrame(Image& image) {
  for (int y = kFrameTop; y < kFrameBottom; ++y) {
    for (int x = kFrameLeft; x < kFrameRight; ++x) {
      image[At(x, y)] = NewFramePixel(x, y);
    }
  }
}

// `base` with the arrow drawn at (x, y), its 0 bytes leaving `base` visible.
Image WithArrow(Image base, int x, int y) {
  for (int row = 0; row < kCursorSize; ++row) {
    for (int column = 0; column < kCursorSize; ++column) {
      const uint8_t colour =
          CursorBitmap[static_cast<size_t>(row) * kCursorSize + static_cast<size_t>(column)];
      if (colour != 0) {
        // at() throws past the last row, but a block over the right edge would wrap into the next
        // row, so x must leave room for the full block.
        base.at(At(x + column, y + row)) = colour;
      }
    }
  }
  return base;
}

::testing::AssertionResult FrameIs(const host::FrameBuffer& frame, const Image& expected) {
  // Stops at the first wrong pixel and gives its coordinates. The int{} conversions make the bytes
  // print as numbers instead of characters.
  const auto pixels = frame.Pixels();
  for (uint32_t address = 0; address < host::FrameBuffer::kSize; ++address) {
    if (pixels[address] != expected[address]) {
      return ::testing::AssertionFailure()
             << "first difference at (" << address % kWidth << ", " << address / kWidth << "): screen "
             << int{pixels[address]} << ", expected " << int{expected[address]};
    }
  }
  return ::testing::AssertionSuccess();
}

// --- the protocol as a table of sequences ---

struct Step {
  // Only kEvent and kPointer use x and y; the other kinds leave them 0.
  enum Kind { kShow, kHide, kFreeze, kThaw, kEvent, kPointer, kNewFrame } kind;
  int16_t x = 0;
  int16_t y = 0;
};
Step Show() {
  return {Step::kShow};
}
Step Hide() {
  return {Step::kHide};
}
Step Freeze() {
  return {Step::kFreeze};
}
Step Thaw() {
  return {Step::kThaw};
}
// The driver reports a movement to (x, y).
Step Event(int16_t x, int16_t y) {
  return {Step::kEvent, x, y};
}
// The pointer is at (x, y) without an event reaching the handler.
Step Pointer(int16_t x, int16_t y) {
  return {Step::kPointer, x, y};
}
// The main thread draws the new frame over the cursor's area.
Step NewFrame() {
  return {Step::kNewFrame};
}

struct Sequence {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::vector<Step> steps;
  // A function of the background, so the table needs no image when it is built.
  std::function<Image(const Image& background)> expected;
};

// The new frame over the background, except that its 241 and 255 pixels
// inside the block frozen at (x, y) turn back into what was saved there.
Image FrameThawedFrom(const Image& background, int x, int y) {
  Image image = background;
  DrawNewFrame(image);
  for (int row = y; row < y + kCursorSize; ++row) {
    for (int column = x; column < x + kCursorSize; ++column) {
      const uint8_t pixel = image[At(column, row)];
      // A thaw cannot tell these two colours in the frame from the arrow's. With the block at
      // (100, 100), the frame's fill pixel at (101, 100) turns back into the background's 215,
      // while its 0 at (100, 100) stays.
      if (pixel == format::kCursorFill || pixel == format::kCursorOutline) {
        image[At(column, row)] = background[At(column, row)];
      }
    }
  }
  return image;
}

// Built on the first call and kept, so references into it stay valid. Each sequence opens with
// Hide because the test installs the handler after the first step.
const std::vector<Sequence>& Sequences() {
  // The number of hides matters to a thaw: after one, it draws at the pointer at once; after two,
  // it draws nothing and the arrow returns with the next event. A frame drawn after a single hide
  // is treated like one drawn while frozen, so cursor colours in the old block are replaced there
  // too.
  static const std::vector<Sequence> sequences = {
      {"ShowDrawsTheArrowAtThePointer",
       {Hide(), Pointer(100, 50), Show()},
       [](const Image& bg) { return WithArrow(bg, 100, 50); }},
      {"AnEventMovesTheArrow",
       {Hide(), Pointer(100, 50), Show(), Event(300, 200)},
       [](const Image& bg) { return WithArrow(bg, 300, 200); }},
      {"AnOverlappingMoveLeavesNoTrail",
       {Hide(), Pointer(100, 50), Show(), Event(105, 53), Event(98, 60)},
       [](const Image& bg) { return WithArrow(bg, 98, 60); }},
      {"HideRestoresTheBackground",
       {Hide(), Pointer(100, 50), Show(), Event(300, 200), Hide()},
       [](const Image& bg) { return bg; }},
      {"EventsAfterHideDrawNothing",
       {Hide(), Pointer(100, 50), Show(), Hide(), Event(300, 200), Event(310, 210)},
       [](const Image& bg) { return bg; }},
      {"TwoHidesInARowChangeNothing",
       {Hide(), Pointer(100, 50), Show(), Hide(), Hide(), Event(300, 200)},
       [](const Image& bg) { return bg; }},
      {"HideBeforeTheFirstShowLeavesTheScreenUntouched",
       {Hide(), Event(50, 50), Event(60, 60), Event(70, 70)},
       [](const Image& bg) { return bg; }},
      {"HideBeforeTheFirstShowThenShow",
       {Hide(), Event(50, 50), Event(60, 60), Pointer(70, 80), Show()},
       [](const Image& bg) { return WithArrow(bg, 70, 80); }},
      {"ShowAfterHideDrawsAtTheNewPointer",
       {Hide(), Pointer(100, 50), Show(), Hide(), Event(400, 300), Show()},
       [](const Image& bg) { return WithArrow(bg, 400, 300); }},
      {"EventsWhileFrozenAreDropped",
       {Hide(), Pointer(100, 50), Show(), Freeze(), Event(300, 200), Event(310, 210)},
       [](const Image& bg) { return WithArrow(bg, 100, 50); }},
      {"ThawDrawsAtTheCurrentPointer",
       {Hide(), Pointer(100, 50), Show(), Freeze(), Event(300, 200), Pointer(310, 210), Thaw()},
       [](const Image& bg) { return WithArrow(bg, 310, 210); }},
      {"FrameDrawnWhileFrozenStaysUnderTheMovedCursor",
       {Hide(), Pointer(100, 100), Show(), Freeze(), NewFrame(), Pointer(300, 300), Thaw()},
       [](const Image& bg) { return WithArrow(FrameThawedFrom(bg, 100, 100), 300, 300); }},
      {"FrameDrawnWhileFrozenStaysUnderTheCursorInPlace",
       {Hide(), Pointer(100, 100), Show(), Freeze(), NewFrame(), Thaw()},
       [](const Image& bg) { return WithArrow(FrameThawedFrom(bg, 100, 100), 100, 100); }},
      {"FrameDrawnWhileFrozenStaysOnceHidden",
       {Hide(), Pointer(100, 100), Show(), Freeze(), NewFrame(), Pointer(300, 300), Thaw(), Hide()},
       [](const Image& bg) { return FrameThawedFrom(bg, 100, 100); }},
      {"ThawAfterHideBringsTheCursorBack",
       {Hide(), Pointer(100, 50), Show(), Hide(), Pointer(200, 100), Thaw()},
       [](const Image& bg) { return WithArrow(bg, 200, 100); }},
      {"ThawAfterHideKeepsWhatWasDrawnMeanwhile",
       {Hide(), Pointer(100, 100), Show(), Hide(), NewFrame(), Pointer(300, 300), Thaw()},
       [](const Image& bg) { return WithArrow(FrameThawedFrom(bg, 100, 100), 300, 300); }},
      {"ThawAfterTwoHidesConsumesTheRequestAndDrawsNothing",
       {Hide(), Pointer(100, 50), Show(), Hide(), Hide(), Pointer(200, 100), Thaw()},
       [](const Image& bg) { return bg; }},
      {"ThawAfterTwoHidesDrawsAtTheNextEvent",
       {Hide(), Pointer(100, 50), Show(), Hide(), Hide(), Pointer(200, 100), Thaw(), Event(300, 200)},
       [](const Image& bg) { return WithArrow(bg, 300, 200); }},
      {"BlockAtTheBottomRightCornerStaysOnTheScreen",
       {Hide(), Pointer(624, 464), Show()},
       [](const Image& bg) { return WithArrow(bg, 624, 464); }},
      {"BlockAtTheBottomRightCornerRestores",
       {Hide(), Pointer(300, 200), Show(), Event(624, 464), Event(600, 450), Event(624, 464), Hide()},
       [](const Image& bg) { return bg; }},
      {"BlockAtTheTopLeftCorner",
       {Hide(), Pointer(300, 200), Show(), Event(0, 0)},
       [](const Image& bg) { return WithArrow(bg, 0, 0); }},
  };
  return sequences;
}

class CursorSequence : public ::testing::TestWithParam<size_t> {};

TEST_P(CursorSequence, LeavesTheExpectedScreen) {
  const Sequence& sequence = Sequences()[GetParam()];
  auto host = std::make_unique<FakeMouseHost>();
  Cursor cursor(*host);
  Mouse mouse(*host);
  const Image background = Background();
  // The background must be in place before the first step, since the cursor saves what lies
  // beneath it when it draws.
  host->Frame().CopyIn(0, background);

  bool installed = false;
  for (const Step& step : sequence.steps) {
    switch (step.kind) {
      case Step::kShow:
        cursor.ShowCursor();
        break;
      case Step::kHide:
        cursor.HideCursor();
        break;
      case Step::kFreeze:
        cursor.FreezeCursor();
        break;
      case Step::kThaw:
        cursor.ThawCursor();
        break;
      case Step::kEvent:
        // Move runs the installed handler; MouseSetPosition below changes the pointer without an
        // event, so the cursor learns of it only when it next reads the position.
        host->Move(step.x, step.y);
        break;
      case Step::kPointer:
        host->MouseSetPosition(step.x, step.y);
        break;
      case Step::kNewFrame:
        for (int y = kFrameTop; y < kFrameBottom; ++y) {
          for (int x = kFrameLeft; x < kFrameRight; ++x) {
            // Must cover the same rectangle with the same pixels as DrawNewFrame, from which the
            // expected image is built.
            host->Frame().Put(At(x, y), NewFramePixel(x, y));
          }
        }
        break;
    }
    // As at start-up: the handler is registered after the first hide.
    if (!installed) {
      mouse.InstallCursorHandler(cursor);
      installed = true;
    }
  }
  EXPECT_TRUE(FrameIs(host->Frame(), sequence.expected(background)));
}

// The range excludes its end, so a row added to the table becomes a test with no change here.
INSTANTIATE_TEST_SUITE_P(Protocol, CursorSequence, ::testing::Range(size_t{0}, Sequences().size()),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                           return std::string(Sequences()[param.param].name);
                         });

TEST(Cursor, TheSecondHideAsksTheDriverAgainButLeavesTheFlagsOff) {
  auto host = std::make_unique<FakeMouseHost>();
  Cursor cursor(*host);
  cursor.HideCursor();
  cursor.ShowCursor();
  cursor.HideCursor();
  // A copy, so the second hide cannot alter what it is compared with.
  const CursorState afterFirst = cursor.State();
  cursor.HideCursor();
  // One hide at the start and two after the show: the repeated one still calls the driver.
  EXPECT_EQ(host->hides, 3);
  EXPECT_FALSE(cursor.State().shown);
  EXPECT_TRUE(cursor.State().busy);
  // The repeated hide must not save again or move the block: a later thaw still depends on the
  // pixels saved for the old place.
  EXPECT_EQ(cursor.State().SaveUnder, afterFirst.SaveUnder);
  EXPECT_EQ(cursor.State().cursorAddress, afterFirst.cursorAddress);
}

TEST(Cursor, AnEventDuringShowIsDrawnAndThenMovedToTheReadPosition) {
  // The host pumps its events inside ShowCursor's read of the pointer: the
  // handler already runs there, and ShowCursor's own run must restore it.
  auto host = std::make_unique<FakeMouseHost>();
  Cursor cursor(*host);
  Mouse mouse(*host);
  const Image background = Background();
  host->Frame().CopyIn(0, background);
  cursor.HideCursor();
  mouse.InstallCursorHandler(cursor);
  int reads = 0;
  host->servicePoint = [&] {
    // The show count keeps this out of the set-up, and reads is counted only once the show has
    // begun, so the event arrives exactly once.
    if (host->shows == 1 && reads++ == 0) {
      // The handler draws at (200, 100), then the pointer jumps to (210, 105) without an event.
      // The two blocks overlap, so pixels saved with the first arrow still on screen would leave
      // pieces of it behind.
      host->Move(200, 100);
      host->pointer = {210, 105, 0};  // where the driver says it is once read
    }
  };
  cursor.ShowCursor();
  EXPECT_TRUE(FrameIs(host->Frame(), WithArrow(background, 210, 105)));
}

// --- the property: whatever the interleaving, a hidden cursor leaves
// exactly what the main thread drew ---

class Interleaving {
 public:
  // The seed fixes every choice, so a reported seed replays the same run.
  explicit Interleaving(uint32_t seed) : rng_(seed), host_(std::make_unique<FakeMouseHost>()) {
    for (auto& pixel : drawn_) {
      pixel = Byte();  // 241 and 255 among them: the background may hold the cursor's colours
    }
    host_->Frame().CopyIn(0, drawn_);
    cursor_.HideCursor();  // start-up hides before the menu installs the handler
    mouse_.InstallCursorHandler(cursor_);
    // Set last, so no random event arrives during start-up. From here each service point has a one
    // in three chance of bringing one, even in the middle of a cursor call.
    host_->servicePoint = [this] {
      if (Chance(3)) {
        RandomEvent();
      }
    };
  }

  // Runs `count` random steps; an empty string when every check held,
  // otherwise the failure with the steps that led to it.
  std::string Run(int count) {
    for (int i = 0; i < count; ++i) {
      Step();
      // Checked after every step, so the log ends with the step that broke the rule.
      if (std::string failure = Check(); !failure.empty()) {
        return failure + "\nsteps: " + log_.str();
      }
    }
    // Bring the cursor off by the callers' rules.
    if (state_ == kFrozen) {
      Do(
          "thaw", [this] { cursor_.ThawCursor(); }, kActive);
    }
    if (state_ == kActive) {
      Do(
          "hide", [this] { cursor_.HideCursor(); }, kOff);
    }
    if (std::string failure = Check(); !failure.empty()) {
      return failure + "\nsteps: " + log_.str();
    }
    return {};
  }

 private:
  // The state as the callers see it. Show or thaw leads from kOff to kActive, hide leads back,
  // freeze leads to kFrozen, and only thaw leaves that.
  enum State { kOff, kActive, kFrozen };

  uint8_t Byte() { return static_cast<uint8_t>(rng_() & 0xFFU); }
  bool Chance(uint32_t oneIn) { return rng_() % oneIn == 0; }
  // Gives 0 to n - 1; n must be positive.
  int Below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

  void RandomEvent() {
    // Up to 624 and 464, the driver's ranges that keep the whole block on the screen.
    const auto x = static_cast<int16_t>(Below(625));
    const auto y = static_cast<int16_t>(Below(465));
    log_ << "[event " << x << "," << y << "] ";
    host_->Move(x, y);
  }

  template <typename Action>
  void Do(const char* name, Action action, State next) {
    // Logged before the action, so events that arrive inside the call appear after its name. The
    // state changes only when the call has returned.
    log_ << name << ' ';
    action();
    state_ = next;
  }

  void Step() {
    const int pick = Below(10);
    switch (state_) {
      case kOff:
        if (pick < 3) {
          Do(
              "show", [this] { cursor_.ShowCursor(); }, kActive);
        } else if (pick < 5) {
          // After two hides this thaw draws nothing until an event comes. The model still counts
          // it as active, which holds because the check for that state permits the arrow without
          // demanding it.
          Do(
              "thaw", [this] { cursor_.ThawCursor(); }, kActive);
        } else if (pick < 6) {
          Do(
              "hide", [this] { cursor_.HideCursor(); }, kOff);
        } else if (pick < 9) {
          Draw();
        } else {
          RandomEvent();
        }
        break;
      // No drawing here: with the arrow live, the next move or hide puts the saved pixels back and
      // would wipe out anything drawn over the block.
      case kActive:
        if (pick < 3) {
          Do(
              "hide", [this] { cursor_.HideCursor(); }, kOff);
        } else if (pick < 6) {
          Do(
              "freeze", [this] { cursor_.FreezeCursor(); }, kFrozen);
        } else {
          RandomEvent();
        }
        break;
      case kFrozen:
        if (pick < 3) {
          Do(
              "thaw", [this] { cursor_.ThawCursor(); }, kActive);
        } else if (pick < 8) {
          Draw();
        } else {
          RandomEvent();
        }
        break;
    }
  }

  // A rectangle of main-thread drawing, often over the cursor's block, in
  // colours other than the cursor's own (those the thaw cannot tell from
  // the image), with events arriving between its rows.
  void Draw() {
    const uint32_t address = cursor_.State().cursorAddress;
    int left = Below(kWidth);
    int top = Below(kHeight);
    // Half of the rectangles start near the block, from 8 pixels before its corner to 15 after.
    // For a block at (100, 50), left is 92 to 115 and top 42 to 65.
    if (Chance(2)) {
      left = static_cast<int>(address % kWidth) - 8 + Below(24);
      top = static_cast<int>(address / kWidth) - 8 + Below(24);
    }
    const int width = 1 + Below(40);
    const int height = 1 + Below(40);
    // Either a fresh colour for each pixel or one for the whole rectangle.
    const bool noise = Chance(2);
    uint8_t colour = Byte();
    log_ << "draw(" << left << "," << top << " " << width << "x" << height << ") ";
    // Near an edge the start may be negative or the end too far, so both are clipped before an
    // address is made.
    for (int y = std::max(top, 0); y < std::min(top + height, kHeight); ++y) {
      for (int x = std::max(left, 0); x < std::min(left + width, kWidth); ++x) {
        if (noise) {
          colour = Byte();
        }
        if (colour == format::kCursorFill || colour == format::kCursorOutline) {
          colour = 7;
        }
        host_->Frame().Put(At(x, y), colour);
        // The model takes each pixel together with the screen, so it is up to date when an event
        // arrives between rows.
        drawn_[At(x, y)] = colour;
      }
      // Draw is called only while the cursor is off or frozen, so these events must leave the
      // screen as it is.
      if (Chance(4)) {
        RandomEvent();
      }
    }
  }

  std::string Check() {
    const auto pixels = host_->Frame().Pixels();
    // With the cursor off there is no allowance: a single leftover arrow pixel fails.
    if (state_ == kOff) {
      if (std::memcmp(pixels.data(), drawn_.data(), drawn_.size()) == 0) {
        return {};
      }
      return "cursor off, but " + FirstDifference(pixels, drawn_);
    }
    // On screen: what was drawn, except that the block at cursorAddress may
    // show the arrow's pixels.
    Image screen(pixels.begin(), pixels.end());
    const uint32_t address = cursor_.State().cursorAddress;
    for (size_t index = 0; index < kCursorBytes; ++index) {
      const uint32_t pixel = address + static_cast<uint32_t>(index / kCursorSize) * kWidth +
                             static_cast<uint32_t>(index % kCursorSize);
      // Keeps the check inside the image whatever address the state holds.
      if (pixel >= screen.size()) {
        continue;
      }
      // A pixel showing the arrow's colour at its place in the bitmap is accepted and replaced by
      // the drawn one. Anything else in the block must already match, so a wrongly restored pixel
      // is still found.
      if (CursorBitmap[index] != 0 && screen[pixel] == CursorBitmap[index]) {
        screen[pixel] = drawn_[pixel];
      }
    }
    if (std::memcmp(screen.data(), drawn_.data(), drawn_.size()) == 0) {
      return {};
    }
    return "cursor on, and outside its image " + FirstDifference(screen, drawn_);
  }

  // Called once a comparison has failed, so it normally finds a pixel; equal images give an empty
  // string. Both must have the same size.
  static std::string FirstDifference(std::span<const uint8_t> screen, const Image& drawn) {
    for (uint32_t address = 0; address < drawn.size(); ++address) {
      if (screen[address] != drawn[address]) {
        std::ostringstream out;
        out << "the screen differs at (" << address % kWidth << ", " << address / kWidth
            << "): " << int{screen[address]} << " instead of " << int{drawn[address]};
        return out.str();
      }
    }
    return {};
  }

  std::mt19937 rng_;
  // Must stay above cursor_ and mouse_, which are built from it: members are initialised in this
  // order and destroyed in reverse.
  std::unique_ptr<FakeMouseHost> host_;
  Cursor cursor_{*host_};
  Mouse mouse_{*host_};
  // Parentheses give kSize zero pixels; braces would make a list holding a single value.
  Image drawn_ = Image(host::FrameBuffer::kSize);
  State state_ = kOff;
  std::ostringstream log_;
};

TEST(CursorProperty, AHiddenCursorLeavesExactlyWhatWasDrawn) {
  // 150 seeds of 200 steps, each on a new host and cursor, so nothing carries over. The first
  // failure ends the test and names its seed.
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    Interleaving interleaving(seed);
    const std::string failure = interleaving.Run(200);
    ASSERT_TRUE(failure.empty()) << "seed " << seed << ": " << failure;
  }
}

}  // namespace
}  // namespace dovrel::input
