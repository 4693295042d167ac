// The text entry store: the chain as it loads, the pages as they are drawn
// (read back from the screen), damaged entries, and the page counter.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/ScreensFixture.h"

namespace dovrel::screens::test {
namespace {

// Page p of text 1 drawn on a black screen, read back as the rows of its
// column (17 pixels apart from the column's top); "" is a row with no text.
struct DrawnPage {
  std::vector<std::string> rows;
  bool onlyThese = false;  // no ink 194 anywhere but in these rows' text
};

DrawnPage DrawPage(ScreensRig& rig, int page, uint32_t rowsToRead = 22) {
  rig.Texts().DrawTextPage(page);
  const TextOrigin origin = rig.Texts().Origin();
  DrawnPage drawn;
  drawn.rows = rig.glyphs.Column(rig.Screen(), origin.x, origin.y, 17, rowsToRead);
  size_t ink = 0;
  for (const std::string& row : drawn.rows) {
    ink += rig.glyphs.InkPixels(row);
  }
  drawn.onlyThese = ink == CountColour(rig.Screen(), kInk);
  while (!drawn.rows.empty() && drawn.rows.back().empty()) {
    drawn.rows.pop_back();
  }
  return drawn;
}

std::vector<std::string> Lines(const std::string& stem, int first, int last) {
  std::vector<std::string> lines;
  for (int s = first; s <= last; ++s) {
    lines.push_back(stem + std::to_string(s));
  }
  return lines;
}

authoring::Paragraph Paragraph(const std::vector<std::string>& lines, bool newPage = false) {
  authoring::Paragraph paragraph;
  paragraph.lines = lines;
  paragraph.newPage = newPage;
  return paragraph;
}

// A full paragraph: slots 0..11, slot 1 marked as hidden.
authoring::Paragraph FullParagraph(const std::string& stem) {
  std::vector<std::string> lines = {stem + "0", stem + "hidden"};
  const std::vector<std::string> rest = Lines(stem, 2, 11);
  lines.insert(lines.end(), rest.begin(), rest.end());
  return Paragraph(lines);
}

struct LayoutCase {
  const char* name;
  uint16_t left;
  uint16_t top;
  std::vector<authoring::Paragraph> paragraphs;
  int page;
  std::vector<std::string> expected;  // the column's rows, "" for a blank row
};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

std::vector<LayoutCase> LayoutCases() {
  const std::vector<std::string> full = Join({{"A0"}, Lines("A", 2, 11)});
  return {
      {"SlotOneIsNeverShown",
       10,
       102,
       {Paragraph({"A0", "A hidden", "A2"}), Paragraph({"B0", "B hidden"})},
       1,
       {"A0", "A2", "", "B0"}},
      {"SlotsZeroAndTwoToElevenShowElevenLines", 10, 102, {FullParagraph("A")}, 1, full},
      {"ParagraphEndsAtFirstEmptySlot",
       10,
       102,
       {Paragraph({"A0", "", "A2", "A3", "", "A5"}), Paragraph({"B0"})},
       1,
       {"A0", "A2", "A3", "", "B0"}},
      {"OneBlankRowBetweenParagraphs",
       300,
       102,
       {Paragraph({"A0", "", "A2"}), Paragraph({"B0"}), Paragraph({"C0", "", "C2", "C3"})},
       1,
       {"A0", "A2", "", "B0", "", "C0", "C2", "C3"}},
      // Rows 250, 267, ... 369 fit; 386 is below 370.
      {"ColumnAt300StopsBelowRow370",
       300,
       250,
       {FullParagraph("A"), Paragraph({"B0"})},
       1,
       Join({{"A0"}, Lines("A", 2, 8)})},
      {"ColumnAt10FinishesTheParagraph", 10, 250, {FullParagraph("A"), Paragraph({"B0"})}, 1, full},
      // A line whose top is row 370 itself is still drawn.
      {"ColumnAt300DrawsRow370",
       300,
       353,
       {Paragraph({"A0", "", "A2", "A3"}), Paragraph({"B0"})},
       1,
       {"A0", "A2"}},
      // At 10 the paragraph begun at 353 ends below 370, and nothing follows.
      {"ColumnAt10StartsNoParagraphBelow370",
       10,
       353,
       {Paragraph({"A0", "", "A2", "A3"}), Paragraph({"B0"})},
       1,
       {"A0", "A2", "A3"}},
      // The blank row falls on row 370 itself: it is taken, and the page
      // ends below it.
      {"BlankRowOnRow370EndsThePage",
       10,
       336,
       {Paragraph({"A0", "", "A2"}), Paragraph({"B0"})},
       1,
       {"A0", "A2"}},
      // The blank row at 353 is followed by a paragraph at 370, drawn whole.
      {"ParagraphStartingAtRow370IsDrawnWhole",
       10,
       319,
       {Paragraph({"A0", "", "A2"}), Paragraph({"B0", "", "B2", "B3", "B4"}), Paragraph({"C0"})},
       1,
       {"A0", "A2", "", "B0", "B2", "B3", "B4"}},
      {"FirstPageEndsBeforeTheNextPagesStart",
       10,
       102,
       {Paragraph({"A0", "", "A2"}), Paragraph({"B0"}), Paragraph({"C0"}, true), Paragraph({"D0"})},
       1,
       {"A0", "A2", "", "B0"}},
      {"LastPageEndsAtTheTerminator",
       10,
       102,
       {Paragraph({"A0"}), Paragraph({"B0"}, true), Paragraph({"C0", "", "C2"}), Paragraph({"D0"})},
       2,
       {"B0", "", "C0", "C2", "", "D0"}},
      {"MiddlePageOfThree",
       10,
       102,
       {Paragraph({"A0"}), Paragraph({"B0"}, true), Paragraph({"C0"}), Paragraph({"D0"}, true)},
       2,
       {"B0", "", "C0"}},
  };
}

class TextLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TextLayoutTest, DrawsThePageRowByRow) {
  const LayoutCase& c = GetParam();
  authoring::IssueContent content = BaseContent();
  content.texts[0].paragraphs = c.paragraphs;
  content.textLeft[0] = c.left;
  content.textTop[0] = c.top;
  ScreensRig rig(content);
  rig.Texts().LoadTextEntry(1);
  ASSERT_EQ(rig.Texts().Origin().x, c.left);
  ASSERT_EQ(rig.Texts().Origin().y, c.top);
  const DrawnPage drawn = DrawPage(rig, c.page);
  EXPECT_EQ(drawn.rows, c.expected);
  EXPECT_TRUE(drawn.onlyThese) << "ink outside the column's rows";
  rig.Texts().FreeTextEntry();
  EXPECT_EQ(rig.Texts().BlocksLoaded(), 0U);
}

INSTANTIATE_TEST_SUITE_P(Pages, TextLayoutTest, ::testing::ValuesIn(LayoutCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// Damaged or unusual entries, written byte for byte as text 1 (text 2, a
// normal list, follows it in the store).
struct RawCase {
  const char* name;
  RawText text;
  int pageCount;                                // TextPageCount after loading
  size_t blocks;                                // blocks in the chain, terminator included
  std::vector<std::vector<std::string>> pages;  // each page's rows
};

RawBlock Block(const std::string& first, uint32_t next) {
  return RawBlock{{first}, {}, next};
}

std::vector<RawCase> RawCases() {
  return {
      {"TerminatorFirstLoadsOneBlock", {1, {1, 0, 0, 0}, {Terminator()}, 0}, 1, 1, {{}}},
      // Missing page marks are 0, and so is every stored tag here.
      {"StoredTagZeroNeverStartsAPage",
       {4, {1, 0, 0, 0}, {Block("A0", 0), Block("B0", 0), Block("C0", 0), Terminator()}, 0},
       1,
       4,
       {{"A0", "", "B0", "", "C0"}}},
      {"PageCountAboveFourKeepsTheFourFound",
       {9,
        {1, 2, 3, 4},
        {Block("A0", 2), Block("B0", 3), Block("C0", 4), Block("D0", 5), Block("E0", 6), Terminator()},
        0},
       4,
       6,
       {{"A0"}, {"B0"}, {"C0"}, {"D0", "", "E0"}}},
      // Mark 2 matches three blocks: the count stays 2, page 2 runs on to the end.
      {"MoreMatchesThanPagesKeepThePageCount",
       {2,
        {1, 3, 0, 0},
        {Block("A0", 2), Block("B0", 3), Block("C0", 3), Block("D0", 3), Block("E0", 9), Terminator()},
        0},
       2,
       6,
       {{"A0", "", "B0"}, {"C0", "", "D0", "", "E0"}}},
      // Every block matches three marks: at most four page starts are kept.
      // Pages 2 to 4 all begin at the second block; the start that would end
      // pages 2 and 3 lies behind them, so they run to the terminator too.
      {"MatchesBeyondFourPagesAreDropped",
       {4,
        {1, 3, 3, 3},
        {Block("A0", 3), Block("B0", 3), Block("C0", 3), Block("D0", 3), Block("E0", 3), Terminator()},
        0},
       4,
       6,
       {{"A0"},
        {"B0", "", "C0", "", "D0", "", "E0"},
        {"B0", "", "C0", "", "D0", "", "E0"},
        {"B0", "", "C0", "", "D0", "", "E0"}}},
      {"FewerMatchesThanPagesClampTheCount",
       {3, {1, 2, 77, 0}, {Block("A0", 2), Block("B0", 3), Terminator()}, 0},
       2,
       3,
       {{"A0"}, {"B0"}}},
      // No terminator: the chain ends where text 2 begins, whose titles
      // must not be read as paragraphs.
      {"NoTerminatorEndsAtTheEntrysEnd",
       {1, {1, 0, 0, 0}, {Block("A0", 2), Block("B0", 3)}, 0},
       1,
       3,
       {{"A0", "", "B0"}}},
      {"PartialLastBlockIsNotRead",
       {1, {1, 0, 0, 0}, {Block("A0", 2), Block("B0", 3)}, 500},
       1,
       3,
       {{"A0", "", "B0"}}},
  };
}

class RawTextTest : public ::testing::TestWithParam<RawCase> {};

TEST_P(RawTextTest, LoadsWithinTheChain) {
  const RawCase& c = GetParam();
  authoring::BuildOptions options;
  options.exploded[authoring::TextEntryId(1)] = RawTextBytes(c.text);
  ScreensRig rig(BaseContent(), options);
  TextEntryStore& texts = rig.Texts();
  texts.LoadTextEntry(1);
  EXPECT_EQ(texts.TextPageCount(), c.pageCount);
  EXPECT_EQ(texts.BlocksLoaded(), c.blocks);
  EXPECT_EQ(texts.PageStart(1), texts.FirstBlock());
  for (int p = 1; p <= texts.TextPageCount(); ++p) {
    rig.host.Frame().Clear();
    const DrawnPage drawn = DrawPage(rig, p);
    EXPECT_EQ(drawn.rows, c.pages.at(static_cast<size_t>(p - 1))) << "page " << p;
    EXPECT_TRUE(drawn.onlyThese) << "page " << p;
  }
  texts.FreeTextEntry();
  EXPECT_EQ(texts.BlocksLoaded(), 0U);
  EXPECT_EQ(texts.FirstBlock(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Damaged, RawTextTest, ::testing::ValuesIn(RawCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// The last entry of the store has no next entry to end it: its chain ends at
// the end of the store's data.
TEST(TextEntryEnd, LastEntryWithoutTerminatorEndsAtTheStoresEnd) {
  authoring::BuildOptions options;
  options.exploded[authoring::TextEntryId(3)] =
      RawTextBytes({1, {1, 0, 0, 0}, {Block("A0", 2), Block("B0", 3)}, 0});
  ScreensRig rig(BaseContent(), options);
  rig.Texts().LoadTextEntry(3);
  EXPECT_EQ(rig.Texts().BlocksLoaded(), 3U);
  rig.Texts().FreeTextEntry();
}

// A text number the directory does not hold (its record keeps a file
// offset) loads as an empty entry instead of reading whatever lies there.
TEST(TextEntryEnd, EntryBeyondTheCountIsEmpty) {
  authoring::IssueContent content = BaseContent();
  content.texts.resize(1);
  content.textRecords[1].offset = 0;  // the store's first bytes: the sprite bank
  ScreensRig rig(content);
  rig.Texts().LoadTextEntry(2);
  EXPECT_EQ(rig.Texts().BlocksLoaded(), 1U);
  EXPECT_EQ(rig.Texts().TextPageCount(), 1);
  rig.Texts().DrawTextPage(1);
  EXPECT_EQ(CountColour(rig.Screen(), kInk), 0U);
  rig.Texts().FreeTextEntry();
}

TEST(PageCounter, DrawsBoxAndTextExactly) {
  ScreensRig rig;
  rig.Texts().DrawPageCounter(3, 4);
  const Pixels screen = rig.Screen();
  EXPECT_EQ(rig.glyphs.Read(screen, 270, 460, kInk), CounterText(3, 4));
  EXPECT_EQ(CountColour(screen, kInk), rig.glyphs.InkPixels(CounterText(3, 4)));
  // Sprite 18 from (230, 445): its colour fills x 232..377, y 446..476
  // (the sprite's transparent border is 2 columns and 1 row).
  uint32_t minX = 640, minY = 480, maxX = 0, maxY = 0;
  for (uint32_t address = 0; address < screen.size(); ++address) {
    if (screen[address] == kBoxColour) {
      minX = std::min(minX, address % 640);
      maxX = std::max(maxX, address % 640);
      minY = std::min(minY, address / 640);
      maxY = std::max(maxY, address / 640);
    }
  }
  EXPECT_EQ(minX, 232U);
  EXPECT_EQ(minY, 446U);
  EXPECT_EQ(maxX, 377U);
  EXPECT_EQ(maxY, 476U);
}

TEST(PageCounter, NumbersHaveNoPaddingAtAnyWidth) {
  ScreensRig rig;
  const std::vector<std::pair<int, int>> cases = {{1, 1}, {9, 10}, {30, 30}, {255, 7}};
  for (const auto& [page, count] : cases) {
    rig.host.Frame().Clear();
    rig.Texts().DrawPageCounter(static_cast<uint8_t>(page), static_cast<uint8_t>(count));
    EXPECT_EQ(rig.glyphs.Read(rig.Screen(), 270, 460, kInk), CounterText(page, count));
  }
}

}  // namespace
}  // namespace dovrel::screens::test
