// The window's own rules, without a window: the first window's factor, the
// sharp scaling's steps, which pointer motions reach the mouse driver, the
// notes drawn over the picture. Then the window itself on SDL's offscreen
// driver: a note shows in what is presented and never in the frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "SdlOffscreen.h"
#include "host/headless/HeadlessHost.h"
#include "host/sdl/Note.h"
#include "host/sdl/PointerFilter.h"
#include "host/sdl/SdlHost.h"
#include "host/sdl/Viewport.h"
#include "host/sdl/Window.h"
#include "support/IssueFixtures.h"

namespace dovrel::host::sdl {
namespace {

// Works from plain rules to a real window. The sizing, prescale, pointer and note tests pass sizes
// and times in as arguments, so they need neither a display nor a clock. The fixture tests then
// open SDL's offscreen driver, reading back presented pixels in one and comparing the traces of
// two hosts in the other. Those two skip themselves where the driver cannot be used, so a pass on
// such a machine covers the rules alone.
TEST(SdlWindowFactor, LargestWholeFactorThatFitsTheUsableArea) {
  struct Case {
    const char* what;
    Size usable;
    Size borders;
    ScaleMode mode;
    int fixed;
    WindowFactor expected;
  };
  // The borders come off the usable area before dividing. With 980 rows and a 25 row title bar,
  // 955 / 480 leaves factor 1, though the width would allow 2. The result never goes below 1, even
  // when the frame does not fit. The clamped flag reports a fixed factor that had to be lowered,
  // so the modes that choose for themselves leave it false.
  const Case cases[] = {
      {"1080p, integer", {1920, 1080}, {0, 0}, ScaleMode::kInteger, 0, {2, false}},
      {"1080p, fit", {1920, 1080}, {0, 0}, ScaleMode::kFit, 0, {2, false}},
      {"1080p with a panel and a title bar", {1920, 1040}, {2, 25}, ScaleMode::kInteger, 0, {2, false}},
      {"the title bar decides", {1920, 980}, {2, 25}, ScaleMode::kInteger, 0, {1, false}},
      {"4K", {3840, 2110}, {2, 30}, ScaleMode::kInteger, 0, {4, false}},
      {"smaller than the frame: still 1", {600, 400}, {0, 0}, ScaleMode::kInteger, 0, {1, false}},
      {"fixed 3 on 1080p is clamped", {1920, 1080}, {0, 0}, ScaleMode::kFixed, 3, {2, true}},
      {"fixed 2 on 1080p fits", {1920, 1080}, {0, 0}, ScaleMode::kFixed, 2, {2, false}},
      {"fixed 1 stays 1", {3840, 2160}, {0, 0}, ScaleMode::kFixed, 1, {1, false}},
      {"fixed 2 on a small display", {1024, 768}, {0, 0}, ScaleMode::kFixed, 2, {1, true}},
  };
  for (const Case& c : cases) {
    const WindowFactor got = ChooseWindowFactor(c.usable, c.borders, c.mode, c.fixed);
    EXPECT_EQ(got.factor, c.expected.factor) << c.what;
    EXPECT_EQ(got.clamped, c.expected.clamped) << c.what;
  }
}

TEST(SdlSharpScaling, NearestToTheNextWholeFactorThenOneSmoothStep) {
  struct Case {
    const char* what;
    Rect viewport;
    ScaleFilter filter;
    int maxSide;
    int expected;
  };
  // The result is the whole factor for the nearest step, and 0 means no smooth step follows. A
  // width of 1440 is 2.25 times 640 and rounds up to 3. For 3000 the factor would be 5, but 5 *
  // 640 = 3200 exceeds a 2048 texture, so it drops to 3, which is 1920 wide. At 1280 x 480 the
  // sides scale by 2 and 1, so nearest alone will not do and the larger factor counts.
  const Case cases[] = {
      {"fit on 1080p: 2.25, up to 3", {240, 0, 1440, 1080}, ScaleFilter::kSharp, 8192, 3},
      {"a whole 2: nearest alone", {320, 60, 1280, 960}, ScaleFilter::kSharp, 8192, 0},
      {"1.5625: up to 2", {0, 125, 1000, 750}, ScaleFilter::kSharp, 8192, 2},
      {"below 1: one smooth step", {0, 0, 320, 240}, ScaleFilter::kSharp, 8192, 1},
      {"nearest asked", {240, 0, 1440, 1080}, ScaleFilter::kNearest, 8192, 0},
      {"held to the largest texture", {0, 0, 3000, 2250}, ScaleFilter::kSharp, 2048, 3},
      {"uneven whole sides are not whole", {0, 0, 1280, 480}, ScaleFilter::kSharp, 8192, 2},
      {"no viewport yet", {0, 0, 0, 0}, ScaleFilter::kSharp, 8192, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SharpPrescale(c.viewport, c.filter, c.maxSide), c.expected) << c.what;
  }
}

// One pointer event in a sequence fed to the filter.
struct Step {
  // The three motion kinds all go to Pass and differ only in its two flags. For kSwitch and
  // kGeometry the expected value is not looked at.
  enum Kind { kSwitch, kGeometry, kMotion, kLeavingMotion, kWarpMotion, kWarpCheck } kind;
  uint64_t ms;
  bool expected;  // motions: passed on; warp checks: a warp is due
};

TEST(SdlPointerFilter, MotionsNoReaderMadeNeverReachTheDriver) {
  using S = Step;
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // In the long sequence the switch at 100 makes one warp due, and taking it clears it, so the
  // check at 101 is false. The geometry change at 150 falls within the settling time: it makes
  // another warp due and counts the time afresh from 150. One last warp is due when that time is
  // over, and from then on plain motions pass.
  const Case cases[] = {
      {"plain motions pass", {{S::kMotion, 0, true}, {S::kMotion, 5, true}, {S::kWarpCheck, 6, false}}},
      {"the motion SDL sends as the pointer leaves is dropped",
       {{S::kMotion, 0, true}, {S::kLeavingMotion, 3, false}, {S::kMotion, 9, true}}},
      {"a switch: stale motions held, the warp's own passes, motions count again once settled",
       {{S::kSwitch, 100, false},
        {S::kWarpCheck, 100, true},
        {S::kWarpCheck, 101, false},
        {S::kMotion, 120, false},
        {S::kGeometry, 150, false},
        {S::kWarpCheck, 150, true},
        {S::kMotion, 160, false},
        {S::kWarpMotion, 161, true},
        {S::kMotion, 150 + PointerFilter::kSettleMs - 1, false},
        {S::kWarpCheck, 150 + PointerFilter::kSettleMs, true},
        {S::kWarpCheck, 150 + PointerFilter::kSettleMs + 1, false},
        {S::kMotion, 150 + PointerFilter::kSettleMs + 1, true}}},
      {"geometry changes outside a switch ask for no warp",
       {{S::kGeometry, 0, false}, {S::kWarpCheck, 1, false}, {S::kMotion, 2, true}}},
      {"leaving right after a switch is dropped too",
       {{S::kSwitch, 0, false}, {S::kLeavingMotion, 400, false}, {S::kWarpCheck, 400, true}}},
  };
  for (const Case& c : cases) {
    // The filter remembers earlier steps, so each sequence needs a new one and its steps must stay
    // in time order.
    PointerFilter filter;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      switch (s.kind) {
        case S::kSwitch:
          filter.Switched(s.ms);
          break;
        case S::kGeometry:
          filter.GeometryChanged(s.ms);
          break;
        case S::kMotion:
        case S::kLeavingMotion:
        case S::kWarpMotion:
          EXPECT_EQ(filter.Pass(s.ms, s.kind == S::kLeavingMotion, s.kind == S::kWarpMotion), s.expected)
              << c.what << ", step " << i;
          break;
        case S::kWarpCheck:
          EXPECT_EQ(filter.TakeWarp(s.ms), s.expected) << c.what << ", step " << i;
          break;
      }
    }
  }
}

TEST(SdlNote, LettersInTheirCellsOnADarkBox) {
  // Eight letters of 5 px and 7 gaps between them, plus 3 px on either side, make 53 px; the
  // height is 13.
  const NoteImage image = DrawNote("Vol 1/16");
  // 3 px around, 5 px letters with 1 px between, 7 px tall.
  EXPECT_EQ(image.w, 3 + 8 * 5 + 7 + 3);
  EXPECT_EQ(image.h, 3 + 7 + 3);
  ASSERT_EQ(image.pixels.size(), static_cast<size_t>(image.w * image.h));
  const auto at = [&](int x, int y) {
    return image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.w) + static_cast<size_t>(x)];
  };
  EXPECT_EQ(at(0, 0), kNotePaper);
  EXPECT_EQ(at(3, 3), kNoteInk) << "V starts in its top left corner";
  // The V fills columns 3 to 7, so column 5 is the gap between its arms in the top row.
  EXPECT_EQ(at(5, 3), kNotePaper);
  // The space is the fourth character. Each one before it takes 6 px, letter and gap, so its cell
  // starts at 3 + 18 = 21 and ends with column 25.
  const int spaceLeft = 3 + 3 * 6;
  for (int y = 0; y < image.h; ++y) {
    for (int x = spaceLeft; x < spaceLeft + 5; ++x) {
      ASSERT_EQ(at(x, y), kNotePaper) << "a space is blank at " << x << ", " << y;
    }
  }
  const NoteImage unknown = DrawNote("\x01");
  EXPECT_TRUE(std::all_of(unknown.pixels.begin(), unknown.pixels.end(), [](uint32_t p) {
    return p == kNotePaper;
  })) << "a character the font lacks is blank";
}

TEST(SdlNote, ShownForAMomentThenGoneOnce) {
  NoteTimer notes;
  EXPECT_EQ(notes.Current(0), "");
  // Zero stands for no note to wait for.
  EXPECT_EQ(notes.EndsAtMs(), 0U);
  notes.Show("sound off", 1000);
  // The end is exclusive: the note still shows one millisecond before it and is gone at that very
  // time.
  EXPECT_EQ(notes.Current(1000 + NoteTimer::kShownMs - 1), "sound off");
  EXPECT_FALSE(notes.TakeExpired(1000 + NoteTimer::kShownMs - 1));
  notes.Show("volume 3/16", 2000);  // replaces, and starts again
  EXPECT_EQ(notes.EndsAtMs(), 2000 + NoteTimer::kShownMs);
  EXPECT_EQ(notes.Current(2000 + NoteTimer::kShownMs), "");
  // Expiry is reported once, so a caller can redraw without the note a single time. The replaced
  // first note gets no report of its own.
  EXPECT_TRUE(notes.TakeExpired(2000 + NoteTimer::kShownMs));
  EXPECT_FALSE(notes.TakeExpired(2000 + NoteTimer::kShownMs + 1));
}

// The window on SDL's offscreen driver with the software renderer.
class SdlWindowOffscreen : public ::testing::Test {
 protected:
  // As a member it is built before the test body and destroyed after it, so SDL's variables are
  // set while a window opens and remain until the body's windows are gone.
  OffscreenVideo video_;
};

TEST_F(SdlWindowOffscreen, ANoteIsDrawnOverThePictureAndNeverIntoTheFrame) {
  HostSettings settings;
  settings.scaleMode = ScaleMode::kFixed;
  settings.scaleFactor = 1;
  std::string error;
  const auto window = Window::Open(settings, error);
  if (!window) {
    GTEST_SKIP() << "SDL's offscreen video driver is not available here: " << error;
  }
  FrameBuffer frame;
  // One index over the whole frame gives a picture of a single colour, so any other colour in the
  // output comes from the note.
  for (uint32_t a = 0; a < FrameBuffer::kSize; ++a) {
    frame.Put(a, 7);
  }
  ColourTable colours{};
  colours[7] = 0xFF102030U;

  window->Present(frame, colours, true, "sound off");
  Size size;
  const std::vector<uint32_t> shown = window->ReadOutput(size);
  // At factor 1 the output is as wide as the frame, which lets the checks below use frame
  // coordinates. The two assertions also guard the indexing in count.
  ASSERT_EQ(size.w, FrameBuffer::kWidth);
  ASSERT_EQ(shown.size(), static_cast<size_t>(size.w * size.h));
  const auto count = [&](uint32_t colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        // The mask leaves out the top byte, so only red, green and blue are compared.
        n += (shown[static_cast<size_t>(y) * static_cast<size_t>(size.w) + static_cast<size_t>(x)] &
              0xFFFFFFU) == (colour & 0xFFFFFFU)
                 ? 1
                 : 0;
      }
    }
    return n;
  };
  EXPECT_GT(count(kNoteInk, 0, 0, 100, 30), 20) << "the note's letters in the top left corner";
  EXPECT_EQ(count(kNoteInk, 0, 100, 640, 480), 0) << "nowhere else";
  // Rows 100 to 479 are 380 rows of 640 pixels, and each must have the picture's colour.
  EXPECT_EQ(count(0xFF102030U, 0, 100, 640, 480), 640 * 380) << "the picture around it";

  window->Present(frame, colours, false, "");
  // The same frame is presented again without a note. Had the first Present drawn into it, the
  // letters or their box could still show up here.
  const std::vector<uint32_t> after = window->ReadOutput(size);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after[static_cast<size_t>(10 * size.w + 10)] & 0xFFFFFFU, 0x102030U) << "gone with the note";
}

// The trace's events, each line without its time.
std::vector<std::string> TracedEvents(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> events;
  for (std::string line; std::getline(in, line);) {
    // For "12 mode 0x101" the space is at 2, which must also be the first character that is not a
    // digit, and "mode 0x101" is kept. A line with no space fails the check but is still kept
    // whole, since npos + 1 wraps to 0.
    const size_t space = line.find(' ');
    EXPECT_NE(space, std::string::npos) << line;
    EXPECT_EQ(line.find_first_not_of("0123456789"), space) << "a time first: " << line;
    events.push_back(line.substr(space + 1));
  }
  return events;
}

TEST_F(SdlWindowOffscreen, TheWindowHostWritesTheTraceTheScriptedHostWrites) {
  const testing::TempDir folder;
  std::array<uint8_t, 768> dac{};
  for (size_t i = 0; i < dac.size(); ++i) {
    // 768 bytes are 256 colours of three components. The remainder keeps each within 0 to 63, the
    // range of a VGA DAC, while neighbours still differ: byte 10 is 70 % 64 = 6.
    dac[i] = static_cast<uint8_t>(i * 7 % 64);
  }
  // Taking the Host interface lets both hosts receive the same calls in the same order, so a
  // difference in the traces comes from the hosts themselves.
  const auto run = [&](Host& host) {
    host.SetMode(0x100);
    host.SetMode(0x101);
    host.LoadDac(dac);
    host.WaitRetrace();
    host.Delay(2);
    host.MouseReset();
    host.MouseSetXRange(0, 624);
    host.TraceEvent("viewer page 2");
    host.SetTextMode();
  };
  HostSettings settings;
  settings.trace = (folder / "window.txt").string();
  {
    // The block destroys this host before the scripted one starts, and both are gone by the time
    // their traces are read.
    const auto window = CreateSdlHost(settings);
    run(*window);
  }
  settings.trace = (folder / "scripted.txt").string();
  {
    headless::HeadlessHost scripted(settings);
    run(scripted);
  }
  const std::vector<std::string> windowEvents = TracedEvents(folder / "window.txt");
  // The second mode switch serves as the sign that the window host got going; without it in the
  // trace, the comparison is skipped.
  if (std::find(windowEvents.begin(), windowEvents.end(), "mode 0x101") == windowEvents.end()) {
    GTEST_SKIP() << "SDL's offscreen video driver is not available here";
  }
  // Text and order must match exactly. Times were stripped by TracedEvents, as two separate runs
  // need not share them.
  EXPECT_EQ(windowEvents, TracedEvents(folder / "scripted.txt"));
}

}  // namespace
}  // namespace dovrel::host::sdl
