// Glyph expansion and placement, the colour pairs the screens use, and the
// ink escape.

#include <gtest/gtest.h>

#include "GraphicsFixture.h"
#include "support/TestNames.h"

namespace dovrel::graphics::testing {
namespace {

// Glyph g's raw row r is g itself, except glyph 0 (blank) and glyph 0xDB
// (solid): the pixels of a cell spell its code.
std::vector<uint8_t> CodeFont() {
  std::vector<uint8_t> raw(kRawFontBytes);
  for (uint32_t g = 0; g < 256; ++g) {
    for (uint32_t r = 0; r < 16; ++r) {
      raw[g * 16 + r] = g == 0xDB ? uint8_t{0xFF} : static_cast<uint8_t>(g);
    }
  }
  return raw;
}

std::vector<uint8_t> SolidFont() {
  return std::vector<uint8_t>(kRawFontBytes, 0xFF);
}

class TextTest : public GraphicsTest {
 protected:
  void Build(const std::vector<uint8_t>& raw) { text.BuildFont(RawFont(raw.data(), kRawFontBytes)); }

  // The cell at (x, y) as the code font draws `code` in ink over paper,
  // on a screen that held `under`.
  void ExpectCell(uint32_t x, uint32_t y, uint8_t code, uint8_t ink, uint8_t paper, uint8_t under) {
    for (uint32_t r = 0; r < 16; ++r) {
      for (uint32_t k = 0; k < 8; ++k) {
        const bool set = ((code >> (7 - k)) & 1U) != 0;
        const uint8_t colour = set ? ink : paper;
        ASSERT_EQ(Pixel(x + k, y + r), colour != 0 ? colour : under)
            << "cell " << x << "," << y << " pixel " << k << "," << r;
      }
    }
  }
};

TEST_F(TextTest, ExpansionPutsBitSevenLeftmost) {
  std::vector<uint8_t> raw(kRawFontBytes, 0);
  raw[0x41 * 16 + 0] = 0x80;
  raw[0x41 * 16 + 15] = 0x01;
  raw[0x42 * 16 + 3] = 0xA5;
  Build(raw);
  const auto& font = text.ExpandedFont();
  const auto at = [&](uint32_t g, uint32_t r, uint32_t k) { return font[g * 128 + r * 8 + k]; };
  EXPECT_EQ(at(0x41, 0, 0), 0xFF);
  EXPECT_EQ(at(0x41, 0, 1), 0x00);
  EXPECT_EQ(at(0x41, 15, 7), 0xFF);
  EXPECT_EQ(at(0x41, 15, 6), 0x00);
  const std::vector<uint8_t> a5{0xFF, 0, 0xFF, 0, 0, 0xFF, 0, 0xFF};
  for (uint32_t k = 0; k < 8; ++k) {
    EXPECT_EQ(at(0x42, 3, k), a5[k]) << k;
  }
  EXPECT_EQ(std::count(font.begin(), font.end(), 0xFF), 2 + 4);
}

TEST_F(TextTest, GlyphsSitSideBySideInEightPixelCells) {
  Build(CodeFont());
  FillFrame(3);
  text.DrawText("AB", 100, 50, 9, 0);
  ExpectCell(100, 50, 'A', 9, 0, 3);
  ExpectCell(108, 50, 'B', 9, 0, 3);
  for (uint32_t y = 49; y <= 66; ++y) {
    EXPECT_EQ(Pixel(99, y), 3);
    EXPECT_EQ(Pixel(116, y), 3);
  }
  for (uint32_t x = 99; x <= 116; ++x) {
    EXPECT_EQ(Pixel(x, 49), 3);
    EXPECT_EQ(Pixel(x, 66), 3);
  }
}

TEST_F(TextTest, HighlightColoursFillEveryCellAndTextColoursKeepThePicture) {
  Build(CodeFont());
  FillFrame(77);
  text.DrawText("\x5A\x01", 300, 100, 1, 193);
  ExpectCell(300, 100, 0x5A, 1, 193, 77);
  ExpectCell(308, 100, 0x01, 1, 193, 77);
  text.DrawText("\x5A", 300, 200, 194, 0);
  ExpectCell(300, 200, 0x5A, 194, 0, 77);
}

TEST_F(TextTest, BlankGlyphShowsOnlyItsPaper) {
  Build(CodeFont());
  FillFrame(77);
  text.DrawGlyph(0, 10, 10, 194, 0);
  ExpectCell(10, 10, 0, 194, 0, 77);
  text.DrawGlyph(0, 10, 10, 194, 5);
  ExpectCell(10, 10, 0, 194, 5, 77);
}

TEST_F(TextTest, EmptyTextDrawsNothing) {
  Build(SolidFont());
  FillFrame(77);
  text.DrawText("", 0, 0, 194, 193);
  EXPECT_TRUE(
      std::all_of(Frame().Pixels().begin(), Frame().Pixels().end(), [](uint8_t p) { return p == 77; }));
}

TEST_F(TextTest, CellCrossingTheOldBankBoundaryIsWhole) {
  Build(CodeFont());
  text.DrawText("\xDB", 252, 102, 6, 0);
  ExpectCell(252, 102, 0xFF, 6, 0, 0);
}

// With the solid font every drawn cell shows its ink at its top-left pixel,
// so a row of cells reads back as the inks the walk used; 0 is a cell not
// drawn (or drawn in ink 0 over paper 0).
struct EscapeCase {
  const char* text;
  std::vector<uint8_t> cells;
};

class InkEscape : public TextTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(InkEscape, SetsTheInkForTheRestOfTheCall) {
  const EscapeCase& c = GetParam();
  Build(SolidFont());
  text.DrawText(c.text, 0, 0, 194, 0);
  std::vector<uint8_t> cells;
  for (uint32_t x = 0; x < 8 * 12; x += 8) {
    cells.push_back(Pixel(x, 0));
  }
  std::vector<uint8_t> expected = c.cells;
  expected.resize(12, 0);
  EXPECT_EQ(cells, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InkEscape,
    ::testing::Values(EscapeCase{"@X015Hello", {15, 15, 15, 15, 15}}, EscapeCase{"@X300A", {44}},
                      EscapeCase{"@X-01A", {255}}, EscapeCase{"@X$C2A", {194}}, EscapeCase{"@X$c2A", {194}},
                      EscapeCase{"@X 12A", {12}}, EscapeCase{"@X  7A", {7}}, EscapeCase{"@X+12A", {12}},
                      EscapeCase{"@X12 A", {0}}, EscapeCase{"@X   A", {0}}, EscapeCase{"@X$$1A", {0}},
                      EscapeCase{"@X1-2A", {0}}, EscapeCase{"@X$GGA", {0}},
                      // ink 0 over paper 0 draws nothing, yet the pen moves on
                      EscapeCase{"@XabcAB@X009C", {0, 0, 9}}, EscapeCase{"A@X007B@X008C", {194, 7, 8}},
                      // not escapes
                      EscapeCase{"@x015", {194, 194, 194, 194, 194}}, EscapeCase{"AB@", {194, 194, 194}},
                      EscapeCase{"@@X005A", {194, 5}}, EscapeCase{"X@", {194, 194}},
                      // cut short by the end: nothing of it, nothing after it
                      EscapeCase{"A@X", {194}}, EscapeCase{"A@X01", {194}}, EscapeCase{"@X00", {}}),
    [](const ::testing::TestParamInfo<EscapeCase>& test) {
      return dovrel::testing::NameOf(test.param.text);
    });

TEST_F(TextTest, EscapeInkLastsOneCall) {
  Build(SolidFont());
  text.DrawText("@X009A", 0, 0, 194, 0);
  text.DrawText("A", 0, 20, 194, 0);
  EXPECT_EQ(Pixel(0, 0), 9);
  EXPECT_EQ(Pixel(0, 20), 194);
}

TEST_F(TextTest, OnlyTheFirst255CharactersAreDrawn) {
  Build(SolidFont());
  const std::string longText(300, 'A');
  text.DrawText(longText, 0, 0, 194, 0);
  // Past the right edge the cells run on through the following rows'
  // addresses; the bottom-right pixel of cell 255 is the last one drawn.
  EXPECT_EQ(Frame().Get(15 * 640 + 255 * 8 - 1), 194);
  EXPECT_EQ(Frame().Get(15 * 640 + 255 * 8), 0);
}

}  // namespace
}  // namespace dovrel::graphics::testing
