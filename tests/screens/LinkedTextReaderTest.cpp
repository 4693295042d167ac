// The linked text reader: which rows are links and what their bars look
// like, when a bar is redrawn, viewer visits (and a held button's second
// one), leaving while a line is highlighted, and page turns with their
// re-arming and their exact upload and wait sequences.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screens/ScreensFixture.h"

namespace dovrel::screens::test {
namespace {

authoring::Paragraph Para(const std::vector<std::string>& lines, bool newPage = false) {
  authoring::Paragraph paragraph;
  paragraph.lines = lines;
  paragraph.newPage = newPage;
  return paragraph;
}

authoring::IssueContent WithText(std::vector<authoring::Paragraph> paragraphs, uint16_t left = 10,
                                 uint16_t top = 102) {
  authoring::IssueContent content = BaseContent();
  content.texts[0].paragraphs = std::move(paragraphs);
  content.textLeft[0] = left;
  content.textTop[0] = top;
  return content;
}

// Rows at (10, 102): 102 T1, 119 link1a, 136 link1b, 153 blank, 170 T2,
// 187 link2a, 204 blank.
authoring::IssueContent TwoParagraphs() {
  authoring::Paragraph first = Para({"T1", "hidden", "link1a", "link1b"});
  first.links = {0, 1, 2};
  authoring::Paragraph second = Para({"T2", "hidden", "link2a"});
  second.links = {0, 3};
  return WithText({first, second});
}

std::string Padded(const std::string& line) {
  return LinkedTextReader::BarText(line);
}

void RunReader(ScreensRig& rig, const std::string& script) {
  EXPECT_TRUE(rig.RunWith(script, [&] { rig.Reader().Run(); }));
}

// Hides of the driver's pointer (every HideCursor) in the trace between the
// step `from` began and the next step.
size_t HidesAfterStep(const std::vector<std::string>& trace, const std::string& from) {
  size_t i = FindEvent(trace, "step " + from);
  size_t hides = 0;
  for (++i; i < trace.size(); ++i) {
    const std::string event = trace[i].substr(trace[i].find(' ') + 1);
    if (event.rfind("step ", 0) == 0) {
      break;
    }
    hides += event == "mouse hide" ? 1U : 0U;
  }
  return hides;
}

// --- links and bars ---

struct BarCase {
  const char* name;
  int x;
  int y;
  std::string line;  // the highlighted line; empty: no bar
  uint32_t barTop = 0;
};

class ReaderBars : public ::testing::TestWithParam<BarCase> {};

TEST_P(ReaderBars, OnlyFurtherLinesOfAParagraphAreLinks) {
  const BarCase& c = GetParam();
  ScreensRig rig(TwoParagraphs());
  RunReader(rig,
            Slow({"move " + std::to_string(c.x) + " " + std::to_string(c.y), rig.Snap("bar"), "key esc"}));
  const std::vector<uint8_t> shot = rig.Shot("bar");
  const Pixels screen(shot.data(), shot.size());
  if (c.line.empty()) {
    EXPECT_EQ(CountColour(screen, kBarPaper, 0, 390), 0U) << "a bar is shown";
  } else {
    // The cursor may cover the bar's first cells when the pointer is left.
    const size_t from = c.x < 40 ? 4 : 0;
    EXPECT_EQ(rig.glyphs.Read(screen, static_cast<uint32_t>(10 + 8 * from), c.barTop, kBarInk, kBarPaper),
              Padded(c.line).substr(from));
    EXPECT_EQ(CountColour(screen, kBarPaper, 0, c.barTop), 0U);
    EXPECT_EQ(CountColour(screen, kBarPaper, c.barTop + 16, 390), 0U);
  }
  EXPECT_EQ(rig.memory.LiveBlocks(), rig.baselineBlocks);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ReaderBars,
    ::testing::Values(BarCase{"AboveTheText", 400, 85, ""},
                      // (101 − 102) / 17 truncates to 0: still row 1, a first line.
                      BarCase{"JustAboveTheFirstRow", 400, 101, ""}, BarCase{"FirstLine", 400, 105, ""},
                      BarCase{"FurtherLine", 400, 119, "link1a", 119},
                      BarCase{"FurtherLineBottom", 400, 135, "link1a", 119},
                      BarCase{"NextLine", 400, 136, "link1b", 136}, BarCase{"BlankRow", 400, 160, ""},
                      BarCase{"SecondParagraphsFirstLine", 400, 175, ""},
                      BarCase{"SecondParagraphsLink", 400, 190, "link2a", 187},
                      BarCase{"BlankRowAfterTheLast", 400, 210, ""}, BarCase{"BelowTheText", 400, 300, ""},
                      BarCase{"LinkAtTheLeftEdge", 5, 140, "link1b", 136},
                      BarCase{"LinkAtTheRightEdge", 622, 140, "link1b", 136}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ReaderBarText, ShortLinePaddedLongLineCutWithItsRestVisible) {
  const std::string fifty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx";
  ASSERT_EQ(fifty.size(), 50U);
  ScreensRig rig(WithText({Para({"T1", "", "abcde", fifty})}));
  RunReader(rig, Slow({"move 400 120", rig.Snap("short"), "move 500 140", rig.Snap("long"), "key esc"}));

  const std::vector<uint8_t> shortShot = rig.Shot("short");
  const Pixels shortScreen(shortShot.data(), shortShot.size());
  EXPECT_EQ(rig.glyphs.Read(shortScreen, 10, 119, kBarInk, kBarPaper), "abcde" + std::string(30, ' '));

  const std::vector<uint8_t> longShot = rig.Shot("long");
  const Pixels longScreen(longShot.data(), longShot.size());
  EXPECT_EQ(rig.glyphs.Read(longScreen, 10, 136, kBarInk, kBarPaper), fifty.substr(0, 35));
  EXPECT_EQ(rig.glyphs.Read(longScreen, 10 + 35 * 8, 136, kInk), fifty.substr(35));
  // The short line's bar has gone with the pointer.
  EXPECT_EQ(rig.glyphs.Read(longScreen, 10, 119, kInk), "abcde");
}

// A new row or column test result redraws the bar, even the same bar;
// moves that keep both do not.
struct RedrawCase {
  const char* name;
  int fromX;
  int toX;
  size_t hides;
};

class ReaderBarRedraw : public ::testing::TestWithParam<RedrawCase> {};

TEST_P(ReaderBarRedraw, ColumnChangeRedrawsTheSameBar) {
  const RedrawCase& c = GetParam();
  ScreensRig rig(TwoParagraphs());
  const std::string to = "move " + std::to_string(c.toX) + " 122";
  RunReader(rig, Slow({"move " + std::to_string(c.fromX) + " 122", rig.Snap("before"), to, rig.Snap("after"),
                       "key esc"}));
  EXPECT_EQ(HidesAfterStep(rig.Trace(), to), c.hides);
  // The same bar before and after (columns 0..289, clear of the cursor when
  // it is right of the bar).
  const std::vector<uint8_t> before = rig.Shot("before");
  const std::vector<uint8_t> after = rig.Shot("after");
  const Pixels afterScreen(after.data(), after.size());
  if (c.fromX >= 290 && c.toX >= 290) {
    for (uint32_t y = 119; y < 136; ++y) {
      for (uint32_t x = 0; x < 290; ++x) {
        ASSERT_EQ(before[y * 640 + x], after[y * 640 + x]) << "(" << x << ", " << y << ")";
      }
    }
    EXPECT_EQ(rig.glyphs.Read(afterScreen, 10, 119, kBarInk, kBarPaper), Padded("link1a"));
  }
  EXPECT_EQ(CountColour(afterScreen, kBarPaper, 136, 390), 0U);
}

INSTANTIATE_TEST_SUITE_P(Moves, ReaderBarRedraw,
                         ::testing::Values(RedrawCase{"Crossing300", 295, 305, 1},
                                           RedrawCase{"Crossing300Back", 305, 295, 1},
                                           RedrawCase{"Crossing10", 12, 8, 1},
                                           RedrawCase{"WithinTheLeftColumn", 295, 297, 0},
                                           RedrawCase{"WithinTheRightColumn", 305, 400, 0}),
                         [](const auto& test) { return std::string(test.param.name); });

// --- viewer visits ---

TEST(ReaderVisit, HeldButtonReopensTheGalleryAfterItCloses) {
  ScreensRig rig(TwoParagraphs());
  // Three visits while the button is held; once it is up, Escape leaves the
  // reader itself, before the script's last key.
  RunReader(rig, Slow({"move 400 120", "down left", "key esc", "key esc", "up left", "key esc", "key esc",
                       "key x"}));
  EXPECT_EQ(CountEvent(rig.Trace(), "mouse setpos 400 120"), 3U) << "one pointer restore per visit";
  EXPECT_FALSE(rig.host.QuitRequested());
  EXPECT_EQ(rig.shared.SelectedEntry, 1);
  EXPECT_EQ(rig.shared.ViewerFromMenu, 0);
  EXPECT_EQ(rig.memory.LiveBlocks(), rig.baselineBlocks);
  EXPECT_EQ(rig.Texts().BlocksLoaded(), 0U);
}

TEST(ReaderVisit, ComesBackToTheSamePageWithItsBar) {
  authoring::Paragraph link = Para({"B0", "", "B2link"}, true);
  link.links[1] = 0x0302;  // only the low byte names the gallery
  ScreensRig rig(WithText({Para({"A0"}), link, Para({"C0"}, true)}));
  RunReader(rig,
            Slow({"move 624 300", "move 400 120", "click left", "key esc", rig.Snap("back"), "key esc"}));
  EXPECT_EQ(rig.shared.SelectedEntry, 2);
  EXPECT_EQ(CountEvent(rig.Trace(), "mouse setpos 400 120"), 1U);

  const std::vector<uint8_t> shot = rig.Shot("back");
  const Pixels screen(shot.data(), shot.size());
  EXPECT_EQ(rig.glyphs.Read(screen, 10, 102, kInk), "B0");
  EXPECT_EQ(rig.glyphs.Read(screen, 10, 119, kBarInk, kBarPaper), Padded("B2link"));
  EXPECT_EQ(rig.glyphs.Read(screen, 270, 460, kInk), CounterText(2, 3)) << "the reader's own counter";
  EXPECT_EQ(CountColour(screen, kInk, 136, 390), 0U) << "nothing of the gallery is left";
  const std::vector<uint8_t> dac = rig.ShotDac("back");
  const graphics::Palette p = BackgroundPalette();
  EXPECT_TRUE(std::equal(dac.begin(), dac.end(), p.begin())) << "every colour back at full brightness";
  EXPECT_EQ(rig.memory.LiveBlocks(), rig.baselineBlocks);
}

// --- leaving ---

// A paragraph at (10, 102) of 11 lines, a blank row, and another of 11
// lines whose row 20 (y 425..441) holds its slot 8, under the exit button.
authoring::IssueContent TallPage() {
  std::vector<std::string> first = {"A0", "hidden"};
  std::vector<std::string> second = {"B0", "hidden"};
  for (int s = 2; s <= 11; ++s) {
    first.push_back("A" + std::to_string(s));
    second.push_back("B" + std::to_string(s));
  }
  authoring::Paragraph tall = Para(second);
  tall.links[7] = 9;
  return WithText({Para(first), tall});
}

struct LeaveCase {
  const char* name;
  std::vector<std::string> steps;
  size_t visits;
};

class ReaderLeaving : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(ReaderLeaving, LeavesWithALineHighlightedAndReleasesItsBar) {
  const LeaveCase& c = GetParam();
  ScreensRig rig(TallPage());
  std::vector<std::string> steps = c.steps;
  steps.push_back("key x");  // never reached if the reader left on the steps
  RunReader(rig, Slow(steps));
  EXPECT_FALSE(rig.host.QuitRequested()) << "the reader stayed open";
  EXPECT_EQ(CountEvent(rig.Trace(), "mouse setpos 570 440"), c.visits);
  EXPECT_EQ(rig.memory.LiveBlocks(), rig.baselineBlocks);
  EXPECT_EQ(rig.Texts().BlocksLoaded(), 0U);
  EXPECT_EQ(CountColour(rig.Screen(), kBarPaper), 0U) << "the bar's rows were restored";
  EXPECT_FALSE(rig.cursor.State().shown);
  EXPECT_EQ(rig.mouse.state.right, 0);
  const auto dac = rig.host.Dac();
  EXPECT_TRUE(std::all_of(dac.begin(), dac.end(), [](uint8_t v) { return v == 0; })) << "faded out";
}

INSTANTIATE_TEST_SUITE_P(
    Routes, ReaderLeaving,
    ::testing::Values(LeaveCase{"Escape", {"move 570 440", "key esc"}, 0},
                      LeaveCase{"RightButton", {"move 570 440", "down right"}, 0},
                      // The click opens the line's gallery first; the same pass then
                      // finds the click in the exit zone.
                      LeaveCase{"ExitButtonOnALink", {"move 570 440", "click left", "key esc"}, 1}),
    [](const auto& test) { return std::string(test.param.name); });

// --- page turns ---

authoring::IssueContent ThreePages() {
  return WithText({Para({"A0"}), Para({"B0"}, true), Para({"C0"}, true)});
}

struct ReaderTurnCase {
  const char* name;
  std::vector<std::string> steps;
  int page;
  int forward;
  int backward;
};

class ReaderTurns : public ::testing::TestWithParam<ReaderTurnCase> {};

TEST_P(ReaderTurns, ReArmOnlyAfterOppositeMovement) {
  const ReaderTurnCase& c = GetParam();
  ScreensRig rig(ThreePages());
  const size_t start = rig.Trace().size();
  std::vector<std::string> steps = c.steps;
  steps.push_back("key esc");
  RunReader(rig, Slow(steps));
  EXPECT_EQ(rig.Reader().CurrentPage(), c.page);
  // 6 uploads fade in and 5 out; a forward turn makes 11, a backward one 10.
  EXPECT_EQ(Events(rig.Trace(), start, {"dac"}).size(),
            static_cast<size_t>(11 + 11 * c.forward + 10 * c.backward));
  const std::string expected(1, static_cast<char>('A' + c.page - 1));
  EXPECT_EQ(rig.glyphs.Column(rig.Screen(), 10, 102, 17, 4),
            (std::vector<std::string>{expected + "0", "", "", ""}));
  EXPECT_EQ(rig.glyphs.Read(rig.Screen(), 270, 460, kInk), CounterText(c.page, 3));
  EXPECT_EQ(rig.memory.LiveBlocks(), rig.baselineBlocks);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, ReaderTurns,
    ::testing::Values(
        // Both directions are armed when the reader opens.
        ReaderTurnCase{"EdgeTurnsOnce", {"move 624 300"}, 2, 1, 0},
        ReaderTurnCase{"VerticalMoveAtTheEdgeDoesNotReArm", {"move 624 300", "move 624 320"}, 2, 1, 0},
        ReaderTurnCase{"RightwardMoveAtTheEdgeDoesNotReArm", {"move 622 300", "move 624 300"}, 2, 1, 0},
        ReaderTurnCase{"LeftwardMoveReArms", {"move 624 300", "move 622 300"}, 3, 2, 0},
        ReaderTurnCase{"LastPageEdgeDoesNothing", {"move 624 300", "move 622 300", "move 621 300"}, 3, 2, 0},
        ReaderTurnCase{"FirstPageEdgeDoesNothing", {"move 5 300"}, 1, 0, 0},
        ReaderTurnCase{"BackwardNeedsARightwardMoveSinceTheTurn", {"move 624 300", "move 5 300"}, 2, 1, 0},
        ReaderTurnCase{"RightwardMoveReArmsBackward", {"move 624 300", "move 5 300", "move 8 300"}, 1, 1, 1},
        ReaderTurnCase{
            "Buttons",
            {"move 410 450", "click left", "click left", "move 280 420", "move 285 420", "click left"},
            1,
            1,
            1}),
    [](const auto& test) { return std::string(test.param.name); });

// A pointer at the edge on a link row: the bar shows, the page turns (the
// bar goes with the old page and its block is released), and the new page's
// link on that row is highlighted.
TEST(ReaderTurnWithABar, TheBarGoesWithItsPageAndTheNewPagesLinkIsHighlighted) {
  ScreensRig rig(WithText({Para({"A0", "", "linkA"}), Para({"B0", "", "linkB"}, true)}));
  RunReader(rig, Slow({"move 624 120", rig.Snap("turned"), "key esc"}));
  EXPECT_EQ(rig.Reader().CurrentPage(), 2);
  const std::vector<uint8_t> shot = rig.Shot("turned");
  const Pixels screen(shot.data(), shot.size());
  EXPECT_EQ(rig.glyphs.Read(screen, 10, 102, kInk), "B0");
  EXPECT_EQ(rig.glyphs.Read(screen, 10, 119, kBarInk, kBarPaper), Padded("linkB"));
  EXPECT_EQ(CountColour(screen, kBarPaper, 0, 119), 0U);
  EXPECT_EQ(CountColour(screen, kBarPaper, 135, 390), 0U);
  EXPECT_EQ(rig.memory.LiveBlocks(), rig.baselineBlocks);
}

// --- the exact sequences of a forward and a backward turn ---

using EventList = std::vector<std::string>;

void Append(EventList& events, std::initializer_list<std::string> more) {
  events.insert(events.end(), more);
}

bool TextColour(size_t entry) {
  return entry == 194 || (entry >= 208 && entry <= 223);
}

TEST(ReaderTurnSequence, UploadsAndWaitsInOrder) {
  ScreensRig rig(ThreePages());
  const size_t start = rig.Trace().size();
  RunReader(rig, Slow({"move 624 300", "move 20 300", "move 25 300", "move 5 300", "key esc"}));
  ASSERT_EQ(rig.Reader().CurrentPage(), 1);
  const graphics::Palette p = BackgroundPalette();
  const std::string wait = "delay 5";  // a page drawn at once
  EventList expected;
  for (uint32_t k = 5; k <= 10; ++k) {  // fade in
    graphics::Palette step = p;
    for (uint8_t& value : step) {
      value = static_cast<uint8_t>(value * k / 10);
    }
    Append(expected, {"retrace", DacLine(step), "delay 2"});
  }
  // Forward: wait, then dim, frames 1..5; the text colours rise with frames
  // 7..12, each followed by a wait; frame 1 without one.
  graphics::Palette current = p;
  for (uint32_t k = 1; k <= 5; ++k) {
    for (size_t at = 0; at < current.size(); ++at) {
      if (TextColour(at / 3)) {
        current[at] = static_cast<uint8_t>(current[at] * (11 - k) / 11);
      }
    }
    Append(expected, {wait, "retrace", DacLine(current)});
  }
  for (uint32_t k = 7; k <= 12; ++k) {
    graphics::Palette step = p;
    for (size_t at = 0; at < step.size(); ++at) {
      if (TextColour(at / 3)) {
        step[at] = static_cast<uint8_t>(p[at] * k / 12);
      }
    }
    Append(expected, {"retrace", DacLine(step), wait});
  }
  // Backward: the same dimming; then colour 194 alone rises, the other text
  // colours back at once with the repainted picture's palette.
  current = p;
  for (uint32_t k = 1; k <= 5; ++k) {
    for (size_t at = 0; at < current.size(); ++at) {
      if (TextColour(at / 3)) {
        current[at] = static_cast<uint8_t>(current[at] * (11 - k) / 11);
      }
    }
    Append(expected, {wait, "retrace", DacLine(current)});
  }
  for (uint32_t k = 1; k <= 5; ++k) {
    graphics::Palette step = p;
    for (size_t at = 3 * 194; at < 3 * 195; ++at) {
      step[at] = static_cast<uint8_t>(p[at] * (k + 7) / 12);
    }
    Append(expected, {"retrace", DacLine(step), wait});
  }
  current = p;
  for (uint32_t s = 1; s <= 5; ++s) {  // fade out
    for (uint8_t& value : current) {
      value = static_cast<uint8_t>(value * (6 - s) / 6);
    }
    Append(expected, {"retrace", DacLine(current), "delay 2"});
  }
  EXPECT_EQ(EventList(Events(rig.Trace(), start, {"retrace", "dac", "delay"})), expected);
}

}  // namespace
}  // namespace dovrel::screens::test
