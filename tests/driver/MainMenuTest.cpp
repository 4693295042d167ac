// The main menu over the headless host: highlights, strips, the items and
// the ways out.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "driver/MainMenu.h"
#include "driver/MenuFixture.h"
#include "driver/TitleScreen.h"

namespace dovrel::driver {
namespace {

using menutest::Call;
using menutest::HighlightColour;
using menutest::MenuScreen;
using menutest::MenuWorld;
using menutest::ScreenIs;
using menutest::WithArrow;

// Holds for an empty span too, so it says something only for a span with bytes in it. The tests
// use it to see whether a fade-out ran to its end, both in the DAC and in the palette the program
// keeps.
bool AllZero(std::span<const uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// The item whose zone holds the reading, 0 for none.
int ZoneOf(const Call& read) {
  for (const format::MenuZone& item : format::MenuZones) {
    const format::Zone& zone = item.zone;
    // All four comparisons are strict, so the border pixels belong to no item. Between items 1 and
    // 2 this leaves two dead rows: y 157 is item 1, 158 and 159 are nothing, 160 is item 2.
    if (zone.x1 < read.x && read.x < zone.x2 && zone.y1 < read.y && read.y < zone.y2) {
      return item.item;
    }
  }
  return 0;
}

// The reads that begin the menu's passes: ShowCursor's own read of the
// pointer comes right after its show request.
std::vector<Call> PassReads(const std::vector<Call>& calls) {
  std::vector<Call> reads;
  for (size_t i = 0; i < calls.size(); ++i) {
    // The test on i keeps the look at the previous call inside the vector when the first call is a
    // read. The rule matches the one by which RecordingHost counts passes, so each read kept here
    // has a pass number of its own.
    if (calls[i].kind == Call::kMouseRead && (i == 0 || calls[i - 1].kind != Call::kShow)) {
      reads.push_back(calls[i]);
    }
  }
  return reads;
}

// A pixel of item's highlight that neither the cursor nor another
// highlight covers in these tests.
uint8_t HighlightProbe(const host::FrameBuffer& frame, int item) {
  // Items count from 1 and the table from 0, so item must be 1 to 5; 0, which stands for no
  // highlight, would index far outside it.
  const format::MenuZone& zone = format::MenuZones[static_cast<size_t>(item - 1)];
  // The frame is 640 bytes a row. Column 110 and row 45 lie near the lower right corner of the 120
  // by 50 highlight, away from an arrow near the zone's middle.
  return frame.Get(static_cast<uint32_t>((zone.spriteTop + 45) * 640 + zone.spriteLeft + 110));
}

size_t CountColour(const host::FrameBuffer& frame, uint8_t colour) {
  const auto pixels = frame.Pixels();
  return static_cast<size_t>(std::count(pixels.begin(), pixels.end(), colour));
}

// Sums the five highlight colours, 201 to 205. The menu picture uses 1 to 150 and the cursor 241
// and 255, so a sum of 0 means that no piece of a highlight is left anywhere on the screen.
size_t HighlightPixels(const host::FrameBuffer& frame) {
  size_t count = 0;
  for (int item = 1; item <= 5; ++item) {
    count += CountColour(frame, HighlightColour(item));
  }
  return count;
}

// What the world looked like at the moment a screen was entered, taken before the fake screen
// changes anything. The pass is the host's running count, so it compares directly with the pass of
// a recorded call.
struct Opened {
  std::string screen;
  uint8_t selectedEntry;
  uint8_t viewerFromMenu;
  int pass;
  bool dacBlack;
  bool paletteBlack;
  size_t liveBlocks;
};

// Runs one menu over a scripted world and keeps it afterwards, so a test can look at its final
// state. The menu is declared after the world and is therefore destroyed before the world it was
// built from.
class MainMenuTest : public ::testing::Test {
 protected:
  MainMenuTest() {
    // A marker that no menu item sets: finding 99 in a screen shows that the item left the entry
    // alone.
    world->shared.SelectedEntry = 99;
    // Samples the block count at every pointer read and keeps the highest, since a second strip
    // held for a while would no longer show in the count at the end.
    world->host.onMouseRead = [this] { maxLiveBlocks = std::max(maxLiveBlocks, world->memory.LiveBlocks()); };
  }

  // A screen as the real ones behave: it hides the pointer, leaves its own
  // pixels behind and clears the right button.
  std::function<void()> FakeScreen(const char* name) {
    return [this, name] {
      // The snapshot has to come first, because the steps below hide the pointer and overwrite the
      // frame.
      opened.push_back({name, world->shared.SelectedEntry, world->shared.ViewerFromMenu, world->host.Passes(),
                        AllZero(world->headless.Dac()), AllZero(world->palette.ScreenPalette()),
                        world->memory.LiveBlocks()});
      world->cursor.HideCursor();
      // Fills the whole frame with one value, so the menu matches its picture again only if it
      // redraws everything and not just the strip it saved.
      for (uint32_t address = 0; address < host::FrameBuffer::kSize; ++address) {
        world->host.Frame().Put(address, 7);
      }
      world->mouse.state.right = 0;
    };
  }
  MenuScreens FakeScreens() { return {FakeScreen("reader"), FakeScreen("contents"), FakeScreen("viewer")}; }

  void RunMenu(const std::string& script) { RunMenu(script, FakeScreens()); }
  // The script must be in place before Run, which returns only when the menu ends. Once the steps
  // are used up the headless host delivers an Escape, so an empty script still ends the menu.
  void RunMenu(const std::string& script, MenuScreens screens) {
    world->headless.AddScript(script);
    menu = std::make_unique<MainMenu>(world->context, world->shared, std::move(screens));
    // Taken right before Run, so that MenuPasses leaves out the passes of a title screen that ran
    // earlier on the same host.
    passesBefore = world->host.Passes();
    menu->Run();
  }

  [[nodiscard]] int MenuPasses() const { return world->host.Passes() - passesBefore; }
  [[nodiscard]] const MenuState& State() const { return menu->State(); }
  [[nodiscard]] const host::FrameBuffer& Frame() { return world->host.Frame(); }

  std::unique_ptr<MenuWorld> world = std::make_unique<MenuWorld>();
  std::unique_ptr<MainMenu> menu;
  std::vector<Opened> opened;
  size_t maxLiveBlocks = 0;
  int passesBefore = 0;
};

TEST_F(MainMenuTest, EntryShowsTheMenuWithThePointerAtItsStartInNoZone) {
  RunMenu("");
  EXPECT_TRUE(ScreenIs(Frame(), WithArrow(MenuScreen(), 320, 200)));
  EXPECT_TRUE(std::equal(world->headless.Dac().begin(), world->headless.Dac().end(),
                         menutest::MenuPalette().begin()));
  EXPECT_EQ(State().HighlightedItem, 0);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(world->memory.LiveBlocks(), world->baselineBlocks);

  // Ranges, start position and handler before the fade-in; the pointer
  // shown after its last step.
  const auto& calls = world->host.calls;
  // Gives the index of the first call of a kind, or the number of calls if there was none, so a
  // range or position call that never came fails the comparisons below.
  const auto first = [&calls](Call::Kind kind) {
    return std::find_if(calls.begin(), calls.end(), [kind](const Call& c) { return c.kind == kind; }) -
           calls.begin();
  };
  const auto firstDac = first(Call::kDac);
  EXPECT_LT(first(Call::kXRange), firstDac);
  EXPECT_LT(first(Call::kYRange), firstDac);
  EXPECT_LT(first(Call::kSetPosition), firstDac);
  EXPECT_LT(first(Call::kHandler), firstDac);
  // From the first upload to the sixth there are five more pairs of retrace and upload, which puts
  // the last one at firstDac + 10; the pointer must be shown later than that.
  EXPECT_GT(first(Call::kShow), firstDac + 10);  // six steps, each a retrace and an upload
  EXPECT_EQ(world->host.Of(Call::kXRange).front().y, 624);
  EXPECT_EQ(world->host.Of(Call::kYRange).front().y, 464);
  EXPECT_EQ(world->host.Of(Call::kSetPosition).front().x, 320);
  EXPECT_EQ(world->host.Of(Call::kSetPosition).front().y, 200);
}

struct PointCase {
  int16_t x;
  int16_t y;
  int item;  // highlighted when the menu ends, 0 for none
};

class MenuZoneEdges : public MainMenuTest, public ::testing::WithParamInterface<PointCase> {};

// Moves the pointer to one point and lets the Escape at the end of the script close the menu, so
// the state and the pixels are those of that point.
TEST_P(MenuZoneEdges, OnlyTheInsideOfAZoneHighlights) {
  const PointCase c = GetParam();
  const std::string move = "move " + std::to_string(c.x) + " " + std::to_string(c.y) + "\n";
  RunMenu(menutest::Steps({move}));
  EXPECT_EQ(State().HighlightedItem, c.item);
  if (c.item == 0) {
    EXPECT_EQ(HighlightPixels(Frame()), 0U);
  } else {
    // Escape ends the menu without restoring: the highlight is still there.
    EXPECT_EQ(HighlightProbe(Frame(), c.item), HighlightColour(c.item));
  }
  // Leaving drops the saved strip even though the highlight it belongs to stays on the screen.
  EXPECT_FALSE(State().StripSaved);
  EXPECT_EQ(world->memory.LiveBlocks(), world->baselineBlocks);
}

// The pairs close in on each border from both sides. For item 1, x 212 and 360 are out while 213
// and 359 are in, and y 118 and 158 are out while 119 and 157 are in. The start point (320, 200)
// lies in the gap above item 3, which begins inside at y 203.
INSTANTIATE_TEST_SUITE_P(
    Points, MenuZoneEdges,
    ::testing::Values(PointCase{300, 158, 0}, PointCase{300, 159, 0}, PointCase{300, 157, 1},
                      PointCase{300, 160, 2}, PointCase{212, 130, 0}, PointCase{213, 130, 1},
                      PointCase{359, 130, 1}, PointCase{360, 130, 0}, PointCase{300, 118, 0},
                      PointCase{300, 119, 1}, PointCase{320, 200, 0}, PointCase{320, 201, 0},
                      PointCase{320, 202, 0}, PointCase{320, 203, 3}, PointCase{300, 250, 4},
                      PointCase{320, 300, 5}, PointCase{439, 339, 5}, PointCase{440, 300, 0},
                      PointCase{100, 100, 0}),
    [](const ::testing::TestParamInfo<PointCase>& test) {
      // Test names may hold only letters, digits and underscores here, which works because no
      // coordinate is negative.
      return "X" + std::to_string(test.param.x) + "Y" + std::to_string(test.param.y);
    });

// The button goes down at the start point, where it does nothing, and is still down when the
// pointer enters item 1. The menu thus goes by the button's state and not by a fresh press. After
// the screen the pointer is back outside every zone, so the held button opens nothing more.
TEST_F(MainMenuTest, HoldingTheLeftButtonWhileMovingIntoAZoneOpensItInTheSamePass) {
  RunMenu(menutest::Steps({"down left", "move 300 130"}));
  ASSERT_EQ(opened.size(), 1U);
  EXPECT_EQ(opened[0].screen, "reader");
  const auto reads = PassReads(world->host.calls);
  const auto firstInZone =
      std::find_if(reads.begin(), reads.end(), [](const Call& c) { return ZoneOf(c) == 1; });
  ASSERT_NE(firstInZone, reads.end());
  // Bit 0 of the buttons is the left one.
  EXPECT_EQ(firstInZone->buttons & 1, 1);
  // Equal pass numbers mean that no further read of the mouse came between entering the zone and
  // opening the screen.
  EXPECT_EQ(opened[0].pass, firstInZone->pass);
}

// The title and the menu share one mouse, so the button pressed during the title is still down at
// the menu's first read. The moves in the script would lead a menu that carried on into zones 1
// and 4.
TEST_F(MainMenuTest, ARightButtonHeldFromTheTitleEndsTheMenuInItsFirstPass) {
  world->headless.AddScript(menutest::Steps({"down right", "move 300 130", "move 300 250"}));
  TitleScreen(world->context);
  RunMenu("", FakeScreens());
  EXPECT_EQ(MenuPasses(), 1);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(world->memory.LiveBlocks(), world->baselineBlocks);
}

TEST_F(MainMenuTest, ALeftClickOutsideEveryZoneDoesNothing) {
  // The first click falls on the start point and the second on (100, 100), both outside the zones.
  RunMenu(menutest::Steps({"click left", "move 100 100", "click left"}));
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(State().QuitRequested);
  EXPECT_TRUE(ScreenIs(Frame(), WithArrow(MenuScreen(), 100, 100)));
}

TEST_F(MainMenuTest, ItemFiveLeavesItsHighlightAndReleasesTheStrip) {
  RunMenu(menutest::Steps({"move 320 300", "click left", "move 300 130"}));
  EXPECT_TRUE(State().QuitRequested);
  // No item counts as highlighted any more although its pixels remain, so the state alone does not
  // tell what is on the screen.
  EXPECT_EQ(State().HighlightedItem, 0);
  EXPECT_FALSE(State().StripSaved);
  EXPECT_EQ(HighlightProbe(Frame(), 5), HighlightColour(5));
  EXPECT_EQ(world->memory.LiveBlocks(), world->baselineBlocks);
  EXPECT_TRUE(opened.empty());
  // It ended in the pass of the click: the later move was never seen.
  for (const Call& read : world->host.Of(Call::kMouseRead)) {
    EXPECT_NE(ZoneOf(read), 1);
  }
}

// A point inside an item, the screen it must open, and the two shared values that screen must find
// on entry.
struct ItemCase {
  int item;
  int16_t x;
  int16_t y;
  const char* screen;
  uint8_t selectedEntry;
  uint8_t viewerFromMenu;
};

class MenuItems : public MainMenuTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(MenuItems, OpenTheirScreenFadedOutAndRedrawTheMenuAfter) {
  const ItemCase c = GetParam();
  RunMenu(menutest::Steps({"move " + std::to_string(c.x) + " " + std::to_string(c.y), "click left"}));
  ASSERT_EQ(opened.size(), 1U);
  EXPECT_EQ(opened[0].screen, c.screen);
  EXPECT_EQ(opened[0].selectedEntry, c.selectedEntry);
  EXPECT_EQ(opened[0].viewerFromMenu, c.viewerFromMenu);
  EXPECT_TRUE(opened[0].dacBlack);
  EXPECT_TRUE(opened[0].paletteBlack);
  // These values come from the snapshot, so they show the state while the screen ran and not after
  // the menu was redrawn.
  EXPECT_EQ(opened[0].liveBlocks, world->baselineBlocks + 1);  // the item's strip, held meanwhile

  // The screen's pixels and the highlight are gone; the pointer is back at
  // its start; the strip was released without being restored.
  EXPECT_TRUE(ScreenIs(Frame(), WithArrow(MenuScreen(), 320, 200)));
  EXPECT_TRUE(std::equal(world->headless.Dac().begin(), world->headless.Dac().end(),
                         menutest::MenuPalette().begin()));
  EXPECT_EQ(State().HighlightedItem, 0);
  EXPECT_FALSE(State().StripSaved);
  EXPECT_FALSE(State().QuitRequested);
  EXPECT_EQ(world->memory.LiveBlocks(), world->baselineBlocks);
  // The last position call counts here: the first one belongs to the menu's entry, this one to its
  // return from the screen.
  EXPECT_EQ(world->host.Of(Call::kSetPosition).back().x, 320);
  EXPECT_EQ(world->host.Of(Call::kSetPosition).back().y, 200);
}

// Items 2 and 3 open the same screen and differ only in the selected entry. Item 1 leaves both
// shared values as they were, hence the 99 and the 0.
INSTANTIATE_TEST_SUITE_P(OneToFour, MenuItems,
                         ::testing::Values(ItemCase{1, 300, 140, "reader", 99, 0},
                                           ItemCase{2, 300, 180, "contents", 2, 1},
                                           ItemCase{3, 300, 220, "contents", 3, 1},
                                           ItemCase{4, 300, 270, "viewer", 12, 1}),
                         [](const ::testing::TestParamInfo<ItemCase>& param) {
                           return "Item" + std::to_string(param.param.item);
                         });

TEST_F(MainMenuTest, AnItemWithoutItsScreenStillFadesOutAndRedraws) {
  // The default MenuScreens holds no functions, so the menu has to do without the call but still
  // set the shared values and go through both fades.
  RunMenu(menutest::Steps({"move 300 220", "click left"}), MenuScreens{});
  EXPECT_EQ(world->shared.SelectedEntry, 3);
  EXPECT_EQ(world->shared.ViewerFromMenu, 1);
  // Entry fade-in, the fade-out before the screen, the one after, the fade-in.
  EXPECT_EQ(world->host.Of(Call::kDac).size(), 6U + 5U + 5U + 6U);
  EXPECT_TRUE(ScreenIs(Frame(), WithArrow(MenuScreen(), 320, 200)));
  EXPECT_EQ(world->memory.LiveBlocks(), world->baselineBlocks);
}

TEST_F(MainMenuTest, MovingStraightFromOneZoneIntoAnotherRestoresThenSaves) {
  // The strips of items 1 and 2 share rows 159..197, and highlight 1 reaches
  // into them: saving 2 before restoring 1 would keep a piece of 1.
  RunMenu(menutest::Steps({"move 300 140", "move 300 180", "move 320 200"}));
  const auto reads = PassReads(world->host.calls);
  std::vector<int> zones;
  for (const Call& read : reads) {
    // Runs of reads in one zone collapse into one entry. The list 0, 1, 2, 0 then proves that no
    // pass fell between the two items, without which the test would not reach the direct change.
    if (zones.empty() || zones.back() != ZoneOf(read)) {
      zones.push_back(ZoneOf(read));
    }
  }
  EXPECT_EQ(zones, (std::vector<int>{0, 1, 2, 0}));
  EXPECT_TRUE(ScreenIs(Frame(), WithArrow(MenuScreen(), 320, 200)));
  // One block more than at the start is the strip of the current item. Two would mean that the new
  // strip was saved while the old one was still held.
  EXPECT_LE(maxLiveBlocks, world->baselineBlocks + 1);
  EXPECT_EQ(world->memory.LiveBlocks(), world->baselineBlocks);
}

TEST_F(MainMenuTest, AHighlightReplacedByAnotherLeavesNoPieceOfIt) {
  RunMenu(menutest::Steps({"move 300 140", "move 300 180"}));
  EXPECT_EQ(State().HighlightedItem, 2);
  // Even one leftover pixel fails this, including those in the rows that both strips share.
  EXPECT_EQ(CountColour(Frame(), HighlightColour(1)), 0U);
  // All of highlight 2, but where the arrow (wholly inside it) covers it.
  const auto arrowPixels = static_cast<size_t>(std::count_if(
      input::CursorBitmap.begin(), input::CursorBitmap.end(), [](uint8_t c) { return c != 0; }));
  // The highlight has 120 * 50 = 6000 pixels. The zero bytes of the cursor's bitmap are
  // transparent, so only its other pixels are taken off.
  EXPECT_EQ(CountColour(Frame(), HighlightColour(2)),
            size_t{menutest::kHighlightWidth} * menutest::kHighlightRows - arrowPixels);
}

TEST_F(MainMenuTest, KeysOtherThanEscapeAreReadOnePerPass) {
  RunMenu(menutest::Steps({"key a", "key b", "key f1", "move 300 140", "key x"}));
  const auto keys = world->host.Of(Call::kReadKey);
  std::vector<int> codes;
  codes.reserve(keys.size());
  for (const Call& key : keys) {
    codes.push_back(key.x);
  }
  // F1 arrives as two codes, 0 and then 59, so five keys give six reads before the count is closed
  // by the Escape that follows the script.
  EXPECT_EQ(codes, (std::vector<int>{'a', 'b', 0, 59, 'x', 27}));
  // Every read follows a KeyWaiting that said yes, in a pass of its own.
  const auto& calls = world->host.calls;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].kind != Call::kReadKey) {
      continue;
    }
    // Stops the test before the look at the previous call could reach in front of the vector.
    ASSERT_GT(i, 0U);
    EXPECT_EQ(calls[i - 1].kind, Call::kKeyWaiting);
    EXPECT_EQ(calls[i - 1].x, 1);
  }
  for (size_t i = 1; i < keys.size(); ++i) {
    // Strictly rising passes mean that even the two codes of F1 are not read together.
    EXPECT_GT(keys[i].pass, keys[i - 1].pass);
  }
  EXPECT_EQ(State().HighlightedItem, 1);  // the menu went on after the keys
}

struct ExitCase {
  const char* name;
  std::string script;
  bool quitRequested;
};

class MenuExits : public MainMenuTest, public ::testing::WithParamInterface<ExitCase> {};

// Each way out must free the strip itself, whether a highlight was showing or not, and without
// opening a screen.
TEST_P(MenuExits, LeaveNoStripBlockAllocated) {
  RunMenu(GetParam().script);
  EXPECT_EQ(State().QuitRequested, GetParam().quitRequested);
  EXPECT_FALSE(State().StripSaved);
  EXPECT_EQ(world->memory.LiveBlocks(), world->baselineBlocks);
  EXPECT_LE(maxLiveBlocks, world->baselineBlocks + 1);
  EXPECT_TRUE(opened.empty());
}

// Only item 5 asks to quit. The first case ends by the Escape that follows the script, the last by
// one written in it. The names become test names, so they must be distinct and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Ways, MenuExits,
    ::testing::Values(
        ExitCase{"EscapeOverAHighlight", menutest::Steps({"move 300 250"}), false},
        ExitCase{"RightButtonOverAHighlight", menutest::Steps({"move 300 250", "down right"}), false},
        ExitCase{"ItemFive", menutest::Steps({"move 320 300", "click left"}), true},
        ExitCase{"EscapeWithNoHighlight", menutest::Steps({"move 100 100", "key esc", "key x"}), false}),
    [](const ::testing::TestParamInfo<ExitCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace dovrel::driver
