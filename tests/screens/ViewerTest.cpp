// The page-turning viewer: how it opens from the menu and from a link, its
// turns (which pages, when they re-arm, the exact palette and timing
// sequence), how it closes, and galleries outside the format.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "screens/ScreensFixture.h"

namespace dovrel::screens::test {
namespace {

// --- the palettes the viewer should upload, computed here ---

bool TextColour(size_t entry) {
  // Entry 194 is the ink the tests look for in drawn text. With 208..223 it makes 17 entries, and
  // only these change in the turn, link opening and closing sequences below. The menu opening
  // scales the whole palette instead.
  return entry == 194 || (entry >= 208 && entry <= 223);
}

// The palette is taken by value, so the caller's copy stays as it was. It holds three bytes per
// entry and `value` receives the byte index, not the entry: entry 194 is bytes 582..584.
graphics::Palette MapText(graphics::Palette palette, const std::function<uint8_t(size_t)>& value) {
  for (size_t at = 0; at < palette.size(); ++at) {
    if (TextColour(at / 3)) {
      palette[at] = value(at);
    }
  }
  return palette;
}
// Text colours of `reference` × num ÷ den, the rest as in `reference`.
graphics::Palette TextScaled(const graphics::Palette& reference, uint32_t num, uint32_t den) {
  // The product is formed before the division and in 32 bits, so nothing overflows a byte and the
  // result is rounded down just once: 40 at 8/12 is 320 / 12 = 26.
  return MapText(reference, [&](size_t at) { return static_cast<uint8_t>(reference[at] * num / den); });
}
// Text colours of `current` × (den − num) ÷ den.
graphics::Palette TextDimmed(const graphics::Palette& current, uint32_t num, uint32_t den) {
  // `num` must not exceed `den`, since the subtraction is unsigned. Callers feed the result back
  // in, so both the dimming and the rounding build up from step to step.
  return MapText(current, [&](size_t at) { return static_cast<uint8_t>(current[at] * (den - num) / den); });
}

using EventList = std::vector<std::string>;

void Append(EventList& events, std::initializer_list<std::string> more) {
  events.insert(events.end(), more);
}

// The text rises from 8/12 to 12/12 of its colours in five uploads, each computed afresh from `p`,
// so the last one is exactly `p`.
EventList OpeningFromLink(const graphics::Palette& p) {
  EventList events;
  for (uint32_t k = 1; k <= 5; ++k) {
    Append(events, {"retrace", DacLine(TextScaled(p, k + 7, 12)), "delay 6"});
  }
  return events;
}

// From the menu every colour is raised, not only the text, from 5/10 to 10/10. That takes six
// uploads where a link takes five, so the upload total in ViewerTurns holds only for visits opened
// from a link.
EventList OpeningFromMenu(const graphics::Palette& p) {
  EventList events;
  for (uint32_t k = 5; k <= 10; ++k) {
    graphics::Palette step = p;
    for (uint8_t& value : step) {
      value = static_cast<uint8_t>(value * k / 10);
    }
    Append(events, {"retrace", DacLine(step), "delay 2"});
  }
  return events;
}

// Eleven uploads: five that dim the text, then six that raise it. `w` is the viewer's own frame
// delay in milliseconds, which the tests ask it for after the visit.
EventList ForwardTurn(const graphics::Palette& p, uint32_t w) {
  const std::string wait = "delay " + std::to_string(w);
  EventList events;
  graphics::Palette current = p;
  for (uint32_t k = 1; k <= 5; ++k) {
    // Each step dims what the step before left, by 10/11, 9/11, 8/11, 7/11 and 6/11 in turn. A
    // text value of 40 goes 36, 29, 21, 13, 7, so the old text never becomes quite black.
    current = TextDimmed(current, k, 11);
    Append(events, {wait, "retrace", DacLine(current)});
  }
  // The rise is computed from `p` and not from the dimmed palette, so it jumps: the 40 that had
  // sunk to 7 comes back at 7/12 as 23. The wait now follows the upload instead of preceding the
  // retrace.
  for (uint32_t k = 7; k <= 12; ++k) {
    Append(events, {"retrace", DacLine(TextScaled(p, k, 12)), wait});
  }
  // The last upload is therefore followed by two waits in a row.
  Append(events, {wait});
  return events;
}

// Not the mirror of the forward turn: the wait follows the upload in both halves, the rise starts
// at 8/12 and so has five steps, and no extra wait ends it. That gives ten uploads against eleven,
// which lets an upload count tell the two directions apart.
EventList BackwardTurn(const graphics::Palette& p, uint32_t w) {
  const std::string wait = "delay " + std::to_string(w);
  EventList events;
  graphics::Palette current = p;
  for (uint32_t k = 1; k <= 5; ++k) {
    current = TextDimmed(current, k, 11);
    Append(events, {"retrace", DacLine(current), wait});
  }
  for (uint32_t k = 1; k <= 5; ++k) {
    Append(events, {"retrace", DacLine(TextScaled(p, k + 7, 12)), wait});
  }
  return events;
}

EventList Closing(const graphics::Palette& p) {
  EventList events;
  graphics::Palette current = p;
  for (uint32_t k = 1; k <= 5; ++k) {
    // The factors are 4/12, 3/12, 2/12, 1/12 and 0, applied one on top of the other: 40 goes 13,
    // 3, 0. The last factor is zero, so text ends black whatever its colour was.
    current = TextDimmed(current, k + 7, 12);
    Append(events, {"retrace", DacLine(current), "delay 6"});
  }
  return events;
}

EventList Concat(std::initializer_list<EventList> parts) {
  EventList all;
  for (const EventList& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// --- running the viewer ---

constexpr uint8_t kMarker = 250;  // what a calling screen left on the screen

// Opens gallery `gallery` as the menu (fromMenu) or a link would, after the
// caller's screen (all kMarker) and its read of the mouse; returns the index
// of the first trace line of the visit.
size_t Open(ScreensRig& rig, uint8_t gallery, bool fromMenu, const std::string& script) {
  // Filling the whole screen with one known value lets a test see afterwards which pixels the
  // viewer left alone.
  for (uint32_t address = 0; address < host::FrameBuffer::kSize; ++address) {
    rig.host.Frame().Put(address, kMarker);
  }
  rig.shared.SelectedEntry = gallery;
  rig.shared.ViewerFromMenu = fromMenu ? 1 : 0;
  // Taken before the run because the trace keeps growing over a rig's life, and a second visit
  // must not be compared with lines of the first.
  const size_t start = rig.Trace().size();
  // An EXPECT and not an ASSERT, because a fatal assertion cannot be used in a function that
  // returns a value.
  EXPECT_TRUE(rig.RunWith(script, [&] {
    rig.mouse.ReadMouse();
    rig.Viewer().Run();
  }));
  return start;
}

EventList PaletteEvents(const ScreensRig& rig, size_t from) {
  // Only these three kinds are kept, so mouse and key lines do not disturb the comparison.
  // Comparing the whole list then catches a step that is missing, extra or out of order.
  return EventList(test::Events(rig.Trace(), from, {"retrace", "dac", "delay"}));
}

// The gallery page left on the screen: its lines (x 10, from row 102, 16
// apart) and whether they are all the ink of rows 0..389.
struct ShownPage {
  std::vector<std::string> lines;
  bool onlyThese = false;
  std::string counter;
};

ShownPage Shown(ScreensRig& rig, Pixels screen) {
  ShownPage shown;
  // Seventeen rows are read although a page shows at most sixteen lines, so a line drawn one too
  // many would turn up in the result.
  shown.lines = rig.glyphs.Column(screen, 10, 102, 16, 17);
  size_t ink = 0;
  for (const std::string& line : shown.lines) {
    ink += rig.glyphs.InkPixels(line);
  }
  while (!shown.lines.empty() && shown.lines.back().empty()) {
    shown.lines.pop_back();
  }
  // The count stops above row 390 because the page counter at row 460 is drawn in the same ink and
  // would spoil the comparison.
  shown.onlyThese = ink == CountColour(screen, kInk, 0, 390);
  shown.counter = rig.glyphs.Read(screen, 270, 460, kInk);
  return shown;
}

// Page p has p + 1 lines, and each names its gallery and page: page 1 of gallery 2 is "G2 P1 L1",
// "G2 P1 L2". A wrong page therefore differs in both text and length.
std::vector<std::string> PageLines(int g, int p) {
  std::vector<std::string> lines;
  for (int i = 1; i <= p + 1; ++i) {
    lines.push_back("G" + std::to_string(g) + " P" + std::to_string(p) + " L" + std::to_string(i));
  }
  return lines;
}

// --- opening ---

struct OpeningCase {
  const char* name;
  bool fromMenu;
};

class ViewerOpening : public ::testing::TestWithParam<OpeningCase> {};

TEST_P(ViewerOpening, RepaintsAndRaisesAsItsCallerNeeds) {
  const OpeningCase& c = GetParam();
  ScreensRig rig;
  // Escape is the only step, so the visit is just the opening followed at once by the closing,
  // with no turn between them.
  const size_t start = Open(rig, 2, c.fromMenu, Steps({"key esc"}));
  const graphics::Palette p = BackgroundPalette();
  const EventList expected = Concat({c.fromMenu ? OpeningFromMenu(p) : OpeningFromLink(p), Closing(p)});
  EXPECT_EQ(PaletteEvents(rig, start), expected);

  // Read after the viewer has closed. Closing darkens the text through the palette and leaves the
  // pixels in place, so the page can still be read back by colour number.
  const Pixels screen = rig.Screen();
  EXPECT_EQ(screen[50 * 640 + 600], BackgroundPixel(600, 50)) << "rows 0..389 are the picture";
  EXPECT_EQ(screen[390 * 640 + 0], FrameColour(1)) << "frame 1 in the band";
  // Below the 40-row frame and left of the counter box, the band shows the
  // picture from the menu and keeps the caller's pixels from a link.
  EXPECT_EQ(screen[470 * 640 + 5], c.fromMenu ? BackgroundPixel(5, 470) : kMarker);
  const ShownPage shown = Shown(rig, screen);
  EXPECT_EQ(shown.lines, PageLines(2, 1));
  EXPECT_TRUE(shown.onlyThese);
  EXPECT_EQ(shown.counter, CounterText(1, 3));
}

INSTANTIATE_TEST_SUITE_P(Callers, ViewerOpening,
                         ::testing::Values(OpeningCase{"FromMenu", true}, OpeningCase{"FromLink", false}),
                         [](const auto& test) { return std::string(test.param.name); });

// --- closing ---

struct ClosingCase {
  const char* name;
  std::vector<std::string> steps;
};

class ViewerClosing : public ::testing::TestWithParam<ClosingCase> {};

TEST_P(ViewerClosing, LeavesTextBlackAndTheRestVisible) {
  const ClosingCase& c = GetParam();
  ScreensRig rig;
  std::string script = "wait 20\n";
  for (const std::string& step : c.steps) {
    script += step + "\nwait 20\n";
  }
  script += "wait 20\nkey x\n";  // still to come when the viewer has closed
  const size_t start = Open(rig, 2, false, script);
  EXPECT_FALSE(rig.host.QuitRequested()) << "the viewer stayed open until the script ended";

  const EventList events = PaletteEvents(rig, start);
  const EventList closing = Closing(BackgroundPalette());
  // Fatal on purpose: with fewer events than the closing has, the iterator computed below would
  // point before the start of the list.
  ASSERT_GE(events.size(), closing.size());
  EXPECT_EQ(EventList(events.end() - static_cast<long>(closing.size()), events.end()), closing);

  // The palette as the display holds it, not as the trace reports it: text entries must be 0 and
  // every other entry still the picture's full colour.
  const auto dac = rig.host.Dac();
  const graphics::Palette p = BackgroundPalette();
  for (size_t entry = 0; entry < 256; ++entry) {
    for (size_t component = 0; component < 3; ++component) {
      const size_t at = entry * 3 + component;
      EXPECT_EQ(dac[at], TextColour(entry) ? 0 : p[at]) << "entry " << entry << " component " << component;
    }
  }
  EXPECT_FALSE(rig.cursor.State().shown);
  // The RightButton route presses the button and never releases it in the script, so a 0 here
  // cannot come from a release.
  EXPECT_EQ(rig.mouse.state.left, 0);
  EXPECT_EQ(rig.mouse.state.right, 0);
  // Every block of extended memory taken during the visit has to be given back, whichever way the
  // viewer was closed.
  EXPECT_EQ(rig.memory.LiveBlocks(), rig.baselineBlocks);
}

INSTANTIATE_TEST_SUITE_P(Routes, ViewerClosing,
                         ::testing::Values(ClosingCase{"Escape", {"key esc"}},
                                           ClosingCase{"RightButton", {"move 100 100", "down right"}},
                                           ClosingCase{"ExitButton", {"move 570 440", "click left"}},
                                           // Any other key wakes the loop and is read, without closing.
                                           ClosingCase{"OtherKeyThenEscape",
                                                       {"key a", "wait 100", "key esc"}}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ViewerKeys, AnotherKeyIsReadOnceAndTheViewerStaysOpen) {
  ScreensRig rig;
  // Gallery 2 has three pages; the turn after the key shows the loop ran on.
  Open(rig, 2, false, Slow({"key a", "move 600 200", "move 590 200", "move 630 200", "key esc"}));
  // 97 is the code of the letter a.
  EXPECT_EQ(CountEvent(rig.Trace(), "key 97"), 1U);
  EXPECT_EQ(rig.Viewer().CurrentPage(), 2);
}

// --- turns ---
// (The driver keeps x within 0..624, so the next-page edge is x 621..624.)

struct TurnCase {
  const char* name;
  uint8_t gallery;  // 1: two pages, 2: three pages, 3: one page
  std::vector<std::string> steps;
  int page;     // shown when the viewer closes
  int forward;  // turns made each way
  int backward;
};

class ViewerTurns : public ::testing::TestWithParam<TurnCase> {};

TEST_P(ViewerTurns, TurnOnlyWhenArmedAndPossible) {
  const TurnCase& c = GetParam();
  ScreensRig rig;
  std::vector<std::string> steps = c.steps;
  steps.push_back("key esc");
  const size_t start = Open(rig, c.gallery, false, Slow(steps));
  EXPECT_EQ(rig.Viewer().CurrentPage(), c.page);
  // Each upload belongs to one step: 5 to open, 11 a forward turn, 10 a
  // backward turn, 5 to close.
  const size_t uploads = test::Events(rig.Trace(), start, {"dac"}).size();
  // The total shows turns that the final page hides: one forward and one backward turn end on page
  // 1 just like no turn at all, but give 10 + 11 + 10 = 31 uploads instead of 10.
  EXPECT_EQ(uploads, static_cast<size_t>(10 + 11 * c.forward + 10 * c.backward));
  // Gives 2, 3 and 1 pages for galleries 1, 2 and 3.
  const int pages = 1 + c.gallery % 3;
  const ShownPage shown = Shown(rig, rig.Screen());
  EXPECT_EQ(shown.lines, PageLines(c.gallery, c.page));
  EXPECT_TRUE(shown.onlyThese);
  EXPECT_EQ(shown.counter, CounterText(c.page, pages));
}

// A leftward move arms the forward turn and a rightward move the backward one; a turn uses this
// up. In EdgeReArmsAfterLeftwardMove, 600 to 590 arms, 624 turns to page 2, and 624 to 622 arms
// again while still on the edge, so page 3 follows at once. BackwardNeedsRightwardMoveSinceTheTurn
// shows that the rightward move that reached the next-page edge does not count for turning back
// afterwards.
INSTANTIATE_TEST_SUITE_P(
    Moves, ViewerTurns,
    ::testing::Values(
        // The pair starts false: a first turn needs a movement the right way.
        TurnCase{"EdgeNeedsALeftwardMoveFirst", 2, {"move 630 200"}, 1, 0, 0},
        TurnCase{
            "EdgeAfterLeftwardMoveTurnsOnce", 2, {"move 600 200", "move 590 200", "move 630 200"}, 2, 1, 0},
        TurnCase{"EdgeRestingAndMovingRightTurnsOnce",
                 2,
                 {"move 600 200", "move 590 200", "move 622 200", "move 622 250", "move 624 250"},
                 2,
                 1,
                 0},
        TurnCase{"EdgeReArmsAfterLeftwardMove",
                 2,
                 {"move 600 200", "move 590 200", "move 624 200", "move 622 200"},
                 3,
                 2,
                 0},
        TurnCase{"SecondClickWithoutMovingDoesNothing",
                 2,
                 {"move 410 450", "move 400 450", "click left", "click left"},
                 2,
                 1,
                 0},
        TurnCase{"ClickAfterSmallLeftwardMoveTurns",
                 2,
                 {"move 410 450", "move 400 450", "click left", "move 399 450", "click left"},
                 3,
                 2,
                 0},
        TurnCase{"LastPageEdgeDoesNothing",
                 1,
                 {"move 600 200", "move 590 200", "move 624 200", "move 622 200", "move 621 200"},
                 2,
                 1,
                 0},
        TurnCase{"FirstPageEdgeDoesNothing", 2, {"move 20 200", "move 25 200", "move 5 200"}, 1, 0, 0},
        TurnCase{"BackwardAfterRightwardMove",
                 2,
                 {"move 600 200", "move 590 200", "move 630 200", "move 20 200", "move 25 200", "move 5 200"},
                 1,
                 1,
                 1},
        TurnCase{"BackwardNeedsRightwardMoveSinceTheTurn",
                 2,
                 {"move 600 200", "move 590 200", "move 630 200", "move 5 200", "move 3 200"},
                 2,
                 1,
                 0},
        TurnCase{
            "PreviousButton",
            2,
            {"move 600 200", "move 590 200", "move 630 200", "move 270 420", "move 280 420", "click left"},
            1,
            1,
            1},
        TurnCase{"OnePageNeverTurns",
                 3,
                 {"move 600 200", "move 590 200", "move 630 200", "move 410 450", "move 400 450",
                  "click left", "move 20 200", "move 25 200", "move 5 200"},
                 1,
                 0,
                 0}),
    [](const auto& test) { return std::string(test.param.name); });

// The pair is the viewer's own and lives across visits: a leftward move made
// during one visit arms the first turn of the next.
TEST(ViewerTurnFlags, CarryOverToTheNextVisit) {
  ScreensRig rig;
  Open(rig, 2, false, Slow({"move 600 200", "move 590 200", "key esc"}));
  EXPECT_EQ(rig.Viewer().CurrentPage(), 1);
  // The same move to 630 turns nothing in EdgeNeedsALeftwardMoveFirst, so page 2 can only come
  // from the leftward move of the first visit. Both visits must use the same rig, since the pair
  // lives in its viewer.
  Open(rig, 2, false, Slow({"move 630 200", "key esc"}));
  EXPECT_EQ(rig.Viewer().CurrentPage(), 2);
}

TEST(ViewerTurnSequence, ForwardTurnUploadsAndWaitsInOrder) {
  ScreensRig rig;
  const size_t start = Open(rig, 2, false, Slow({"move 600 200", "move 590 200", "move 630 200", "key esc"}));
  const graphics::Palette p = BackgroundPalette();
  const uint32_t w = rig.Viewer().FrameDelay();
  EXPECT_EQ(w, 5U) << "a page drawn at once paces the turn at 5 ms";
  // Closing starts from the full palette `p` even after a turn, because the last step of a turn
  // restores the text to 12/12.
  EXPECT_EQ(PaletteEvents(rig, start), Concat({OpeningFromLink(p), ForwardTurn(p, w), Closing(p)}));
  EXPECT_EQ(rig.Screen()[390 * 640], FrameColour(1)) << "the turn ends on frame 1";
}

TEST(ViewerTurnSequence, BackwardTurnUploadsAndWaitsInOrder) {
  ScreensRig rig;
  const size_t start = Open(rig, 2, false,
                            Slow({"move 600 200", "move 590 200", "move 630 200", "move 20 200",
                                  "move 25 200", "move 5 200", "key esc"}));
  const graphics::Palette p = BackgroundPalette();
  // One delay serves for both turns in the expected list, so the test also requires the forward
  // and the backward turn to be paced alike.
  const uint32_t w = rig.Viewer().FrameDelay();
  EXPECT_EQ(PaletteEvents(rig, start),
            Concat({OpeningFromLink(p), ForwardTurn(p, w), BackwardTurn(p, w), Closing(p)}));
  EXPECT_EQ(rig.Screen()[390 * 640], FrameColour(1)) << "the turn ends on frame 1";
}

// --- galleries outside the format ---

struct LineCountCase {
  const char* name;
  // The count written in the gallery's bytes, which need not agree with the lines really there:
  // Twenty claims 20 but holds 16, Three claims 3 but holds 16.
  uint8_t count;
  int lines;  // lines the page holds
  int shown;
};

class ViewerLineCounts : public ::testing::TestWithParam<LineCountCase> {};

TEST_P(ViewerLineCounts, ShowAtMostSixteen) {
  const LineCountCase& c = GetParam();
  authoring::BuildOptions options;
  options.exploded[authoring::GalleryEntry(4)] = RawGalleryBytes(1, c.count, c.lines);
  ScreensRig rig(BaseContent(), options);
  Open(rig, 4, false, Steps({"key esc"}));
  std::vector<std::string> expected;
  // Lines that are present but not counted must stay hidden: Zero holds five lines and shows none.
  for (int i = 1; i <= c.shown; ++i) {
    expected.push_back("R" + std::to_string(i));
  }
  const ShownPage shown = Shown(rig, rig.Screen());
  EXPECT_EQ(shown.lines, expected);
  EXPECT_TRUE(shown.onlyThese);
  EXPECT_EQ(shown.counter, CounterText(1, 1));
}

INSTANTIATE_TEST_SUITE_P(Counts, ViewerLineCounts,
                         ::testing::Values(LineCountCase{"Twenty", 20, 16, 16},
                                           LineCountCase{"Sixteen", 16, 16, 16},
                                           LineCountCase{"Three", 3, 16, 3}, LineCountCase{"Zero", 0, 5, 0}),
                         [](const auto& test) { return std::string(test.param.name); });

struct EmptyCase {
  const char* name;
  uint8_t selected;
  // Without a value, gallery 4 stays as the base content has it and the case rests on `selected`
  // alone.
  std::optional<uint16_t> storedPageCount;  // gallery 4's record rewritten with this count
};

class ViewerEmptyGallery : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(ViewerEmptyGallery, OpensOneEmptyPage) {
  const EmptyCase& c = GetParam();
  authoring::IssueContent content = BaseContent();
  // Record 13 lies beyond the count and keeps offset 0, where the sprite
  // bank begins; its first word would read as two pages.
  content.spriteIndexUnnamed = 2;
  authoring::BuildOptions options;
  // Tests whether a count was given, not whether it is non-zero, so PageCountZero still rewrites
  // the gallery.
  if (c.storedPageCount) {
    // The rewritten gallery does hold five lines, so an empty page shows that its text was refused
    // and not merely absent.
    options.exploded[authoring::GalleryEntry(4)] = RawGalleryBytes(*c.storedPageCount, 5, 5);
  }
  ScreensRig rig(content, options);
  // The script arms a forward turn and tries both the screen edge and the next-page button, so a
  // second page would be reached if the viewer believed in one.
  Open(rig, c.selected, false,
       Slow({"move 600 200", "move 590 200", "move 630 200", "move 410 450", "move 400 450", "click left",
             "key esc"}));
  EXPECT_EQ(rig.Viewer().CurrentPage(), 1);
  // A page count outside the format is not cut down to the nearest valid one: 31 and 65535 give a
  // single empty page, just as 0 does.
  EXPECT_EQ(rig.Viewer().PageCount(), 1);
  const ShownPage shown = Shown(rig, rig.Screen());
  EXPECT_TRUE(shown.lines.empty());
  EXPECT_TRUE(shown.onlyThese);
  EXPECT_EQ(shown.counter, CounterText(1, 1));
}

INSTANTIATE_TEST_SUITE_P(Outside, ViewerEmptyGallery,
                         ::testing::Values(EmptyCase{"GalleryZero", 0, std::nullopt},
                                           EmptyCase{"BeyondTheCount", 13, std::nullopt},
                                           EmptyCase{"Gallery255", 255, std::nullopt},
                                           EmptyCase{"PageCountZero", 4, 0}, EmptyCase{"PageCount31", 4, 31},
                                           EmptyCase{"PageCount65535", 4, 65535}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace dovrel::screens::test
