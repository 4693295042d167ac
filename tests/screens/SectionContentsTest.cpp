// The section contents screen: which pointer rows highlight which title,
// where no row test is made, a list longer than the screen, viewer visits
// (and the list as it comes back), and the exit button's open rectangle.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screens/ScreensFixture.h"

namespace dovrel::screens::test {
namespace {

// Text 2 with `count` titles "Title 2.1".., title e opening gallery
// (e % 12) + 1.
authoring::IssueContent WithTitles(int count) {
  // Replaces text 2 of the base issue (index 1, as texts count from 0). The remainder keeps every
  // link within the base issue's galleries 1..12: title 3 opens gallery 4, title 12 wraps to
  // gallery 1.
  authoring::IssueContent content = BaseContent();
  authoring::TextEntry list;
  for (int e = 1; e <= count; ++e) {
    authoring::Paragraph entry;
    entry.lines = {"Title 2." + std::to_string(e)};
    entry.links[1] = static_cast<uint16_t>(e % 12 + 1);
    list.paragraphs.push_back(std::move(entry));
  }
  content.texts[1] = std::move(list);
  return content;
}

std::string Title(int e) {
  return "Title 2." + std::to_string(e);
}

// Pixel row of title e's top: title 1 at 150, title 3 at 184, title 13 at 354. Takes e from 1.
constexpr uint32_t TitleTop(int e) {
  return 150 + 17 * static_cast<uint32_t>(e - 1);
}

// SelectedEntry is set before every run because a viewer visit overwrites it with the gallery
// opened. A run the host had to stop is recorded as a failure, but the caller's checks still
// follow.
void RunContents(ScreensRig& rig, const std::string& script) {
  rig.shared.SelectedEntry = 2;
  EXPECT_TRUE(rig.RunWith(script, [&] { rig.Contents().Run(); }));
}

// The title highlighted on a screen (0: none): the screen leaves its bar
// standing when it closes (the cursor gone), so the whole bar can be read.
int Highlighted(ScreensRig& rig, Pixels screen, int titles) {
  // Only the rows above the band (it starts at 390) are searched; the background never uses the
  // bar's paper colour, so a single such pixel means that a bar is there.
  if (CountColour(screen, kBarPaper, 0, 390) == 0) {
    return 0;
  }
  for (int e = 1; e <= titles; ++e) {
    // A title drawn in the normal ink has no bar ink and reads as empty, so it cannot match.
    // Blanks have ink in the test font, so the bar's padding is compared as well as the title.
    if (rig.glyphs.Read(screen, 10, TitleTop(e), kBarInk, kBarPaper) == SectionContents::BarText(Title(e))) {
      return e;
    }
  }
  return -1;  // a bar that is no title's
}

// --- rows ---

struct RowCase {
  const char* name;
  std::vector<std::string> steps;
  // In the terms of Highlighted: 0 for no bar, otherwise the title's number.
  int highlighted;
};

class ContentsRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(ContentsRows, PointerRowsHighlightTitles) {
  const RowCase& c = GetParam();
  ScreensRig rig(WithTitles(5));
  std::vector<std::string> steps = c.steps;
  // The closing key is added here so that each case lists only pointer moves; without it the
  // screen would still be running when the script ended.
  steps.push_back("key esc");
  RunContents(rig, Slow(steps));
  EXPECT_EQ(Highlighted(rig, rig.Screen(), 5), c.highlighted);
  // The baseline was taken once the screens were wired, so equality means that the run gave back
  // every memory block it took.
  EXPECT_EQ(rig.memory.LiveBlocks(), rig.baselineBlocks);
  EXPECT_EQ(rig.Texts().BlocksLoaded(), 0U);
}

// The expected rows fit (y - 150) / 17 + 1 with division that truncates toward zero. That is why
// the first title also answers above its own top: 134 gives -16 / 17 = 0, so row 1, while 133
// gives -1, so row 0. At the other end 235 gives row 6, past the five titles.
INSTANTIATE_TEST_SUITE_P(
    Pointer, ContentsRows,
    ::testing::Values(
        // The pointer starts at (320, 220): row 5.
        RowCase{"StartsOnRowFive", {}, 5}, RowCase{"Row133IsAboveTheList", {"move 400 133"}, 0},
        RowCase{"Row134IsTheFirstTitle", {"move 400 134"}, 1},
        RowCase{"Row149IsTheFirstTitle", {"move 400 149"}, 1},
        RowCase{"Row166IsTheFirstTitle", {"move 400 166"}, 1},
        RowCase{"Row167IsTheSecond", {"move 400 167"}, 2}, RowCase{"BelowTheLastTitle", {"move 400 235"}, 0},
        // No row test at x <= 10 or x >= 600: the bar stays as it was.
        RowCase{"AtX10TheBarStays", {"move 400 155", "move 10 300"}, 1},
        RowCase{"AtX5TheBarStays", {"move 400 155", "move 5 300"}, 1},
        RowCase{"AtX600TheBarStays", {"move 400 155", "move 600 300"}, 1},
        RowCase{"AtX620TheBarStays", {"move 400 155", "move 620 200"}, 1},
        RowCase{"AtX11TheRowIsTested", {"move 400 155", "move 11 300"}, 0},
        RowCase{"AtX599TheRowIsTested", {"move 400 155", "move 599 200"}, 3},
        RowCase{"BackFromTheEdgeTheRowIsTested", {"move 400 155", "move 620 200", "move 590 200"}, 3}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ContentsList, ShowsAtMostThirteenTitles) {
  ScreensRig rig(WithTitles(15));
  // Three pixels into where a 14th title would stand: 371 + 3 = 374.
  RunContents(rig, Slow({"move 400 " + std::to_string(TitleTop(14) + 3), "key esc"}));
  EXPECT_EQ(rig.Contents().ListCount(), 13);
  std::vector<std::string> expected;
  for (int e = 1; e <= 13; ++e) {
    expected.push_back(Title(e));
  }
  // One row more than the list shows is read, and it must be empty.
  expected.push_back("");
  EXPECT_EQ(rig.glyphs.Column(rig.Screen(), 10, 150, 17, 14), expected);
  EXPECT_EQ(Highlighted(rig, rig.Screen(), 15), 0) << "the 14th row highlights nothing";
}

TEST(ContentsList, ThirteenthRowHighlightsTheLastShownTitle) {
  ScreensRig rig(WithTitles(15));
  RunContents(rig, Slow({"move 400 " + std::to_string(TitleTop(13) + 3), "key esc"}));
  EXPECT_EQ(Highlighted(rig, rig.Screen(), 15), 13);
}

// --- viewer visits ---

TEST(ContentsVisit, TitleStaysHighlightedAndTheCounterReadsOneOfOne) {
  ScreensRig rig(WithTitles(5));
  // Title 3 (row 184) opens gallery 4, of two pages: the visit turns to its
  // page 2, so that the band's counter differs from the list's.
  RunContents(rig, Slow({"move 400 190", "click left", "move 600 200", "move 590 200", "move 624 200",
                         "key esc", rig.Snap("back"), "key esc"}));
  // The entry now holds the gallery that title 3 links to, no longer the list's text number 2.
  EXPECT_EQ(rig.shared.SelectedEntry, 4);
  EXPECT_EQ(rig.shared.ViewerFromMenu, 0);
  EXPECT_EQ(rig.Viewer().CurrentPage(), 2) << "the visit turned a page";

  const std::vector<uint8_t> shot = rig.Shot("back");
  // Pixels is a view of fixed size, which Shot guarantees by resizing its result; the vector has
  // to outlive the view.
  const Pixels back(shot.data(), shot.size());
  EXPECT_EQ(rig.glyphs.Read(back, 270, 460, kInk), CounterText(1, 1));
  // Title 1 is read because title 3 stands in the bar's ink and would read as empty in the text
  // ink.
  EXPECT_EQ(rig.glyphs.Read(back, 10, TitleTop(1), kInk), Title(1));
  const std::vector<uint8_t> dac = rig.ShotDac("back");
  const graphics::Palette p = BackgroundPalette();
  EXPECT_TRUE(std::equal(dac.begin(), dac.end(), p.begin())) << "every colour back at full brightness";
  EXPECT_EQ(Highlighted(rig, rig.Screen(), 5), 3) << "the bar survives the visit";
  EXPECT_EQ(rig.memory.LiveBlocks(), rig.baselineBlocks);
  EXPECT_EQ(rig.Texts().BlocksLoaded(), 0U);
}

TEST(ContentsVisit, ColourRisesInEightMsStepsAfterTheVisit) {
  ScreensRig rig(WithTitles(5));
  RunContents(rig, Slow({"move 400 190", "click left", "key esc", "key esc"}));
  // The pointer's return to where the click was made marks the end of the visit; events before it
  // belong to the opening and the viewer. FindEvent gives the trace's size when nothing matches,
  // hence the check that follows.
  const size_t back = FindEvent(rig.Trace(), "mouse setpos 400 190");
  ASSERT_LT(back, rig.Trace().size());
  const graphics::Palette p = BackgroundPalette();
  std::vector<std::string> expected;
  for (uint32_t k = 1; k <= 5; ++k) {
    graphics::Palette step = p;
    // Only the three components of colour 194 change; the others are at full strength from the
    // first step. The factor runs from 8/12 to 12/12, rounded down, so red 63 goes 42, 47, 52, 57,
    // 63.
    for (size_t at = 3 * 194; at < 3 * 195; ++at) {
      step[at] = static_cast<uint8_t>(p[at] * (k + 7) / 12);
    }
    expected.insert(expected.end(), {"retrace", DacLine(step), "delay 8"});
  }
  const std::vector<std::string> events = Events(rig.Trace(), back, {"retrace", "dac", "delay"});
  ASSERT_GE(events.size(), expected.size());
  // Only the first fifteen events are compared, three for each of five steps; what the list does
  // afterwards is left open.
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + static_cast<long>(expected.size())),
            expected);
}

TEST(ContentsVisit, HeldButtonOpensTheSameGalleryAgain) {
  ScreensRig rig(WithTitles(5));
  // The button is still down when the first escape closes the viewer, so the list opens the
  // gallery again. After the release, one escape closes the second visit and the next leaves the
  // list. The last key must stay unread: a screen still polling would reach the script's end,
  // which requests a quit.
  RunContents(rig, Slow({"move 400 190", "down left", "key esc", "up left", "key esc", "key esc", "key x"}));
  EXPECT_EQ(CountEvent(rig.Trace(), "mouse setpos 400 190"), 2U) << "one pointer restore per visit";
  EXPECT_FALSE(rig.host.QuitRequested());
  EXPECT_EQ(rig.memory.LiveBlocks(), rig.baselineBlocks);
}

// --- leaving ---

struct ExitCase {
  const char* name;
  int x;
  int y;
  bool leaves;
};

class ContentsExitButton : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ContentsExitButton, IsTheOpenRectangle) {
  const ExitCase& c = GetParam();
  ScreensRig rig(WithTitles(5));
  // The last key tells the two outcomes apart: a click that leaves stops the polling before the
  // script is done, while one that misses lets the loop run on to the script's end and the quit
  // request.
  RunContents(rig, Slow({"move " + std::to_string(c.x) + " " + std::to_string(c.y), "click left", "key x"}));
  EXPECT_EQ(rig.host.QuitRequested(), !c.leaves);
  EXPECT_EQ(rig.memory.LiveBlocks(), rig.baselineBlocks);
  EXPECT_EQ(rig.mouse.state.right, 0);
  EXPECT_FALSE(rig.cursor.State().shown);
}

// Accepted are x 556..589 and y 421..439. Each edge is tried on both sides with the other
// coordinate well inside, so a failure names one bound.
INSTANTIATE_TEST_SUITE_P(
    Edges, ContentsExitButton,
    ::testing::Values(ExitCase{"Inside", 570, 430, true}, ExitCase{"LeftEdge", 555, 430, false},
                      ExitCase{"FirstColumn", 556, 430, true}, ExitCase{"LastColumn", 589, 430, true},
                      ExitCase{"RightEdge", 590, 430, false}, ExitCase{"TopEdge", 570, 420, false},
                      ExitCase{"FirstRow", 570, 421, true}, ExitCase{"LastRow", 570, 439, true},
                      ExitCase{"BottomEdge", 570, 440, false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ContentsLeaving, RightButtonAndEscapeLeaveWithTheBarReleased) {
  for (const std::string& route : {std::string("down right"), std::string("key esc")}) {
    ScreensRig rig(WithTitles(5));
    RunContents(rig, Slow({"move 400 155", route, "key x"}));
    EXPECT_FALSE(rig.host.QuitRequested()) << route;
    EXPECT_EQ(rig.memory.LiveBlocks(), rig.baselineBlocks) << route;
    EXPECT_EQ(rig.Texts().BlocksLoaded(), 0U) << route;
    // The script never lets go of the right button, yet its state must read 0 once the screen has
    // closed.
    EXPECT_EQ(rig.mouse.state.right, 0) << route;
    const auto dac = rig.host.Dac();
    EXPECT_TRUE(std::all_of(dac.begin(), dac.end(), [](uint8_t v) { return v == 0; }))
        << route << ": faded out";
  }
}

// The pointer row of the last row test is shared with the reader and not
// reset here: a pointer that starts on that same row highlights nothing
// until it moves to another.
TEST(ContentsRowsShared, LastPointerRowCarriesOverFromTheReader) {
  ScreensRig rig(WithTitles(5));
  // The start row 220 gives (220 - 150) / 17 + 1 = 5, so the first row test sees no change and
  // draws no bar.
  rig.shared.LastPointerRow = 5;  // the start position's row
  RunContents(rig, Slow({"key esc"}));
  EXPECT_EQ(Highlighted(rig, rig.Screen(), 5), 0);

  ScreensRig moved(WithTitles(5));
  moved.shared.LastPointerRow = 5;
  // Row 200 gives title 3, which differs from the stored 5, so the bar appears.
  RunContents(moved, Slow({"move 400 200", "key esc"}));
  EXPECT_EQ(Highlighted(moved, moved.Screen(), 5), 3);
}

}  // namespace
}  // namespace dovrel::screens::test
