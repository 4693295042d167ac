// font: a console font's glyphs land on the code page 866 codes its Unicode
// table names.

#include <gtest/gtest.h>

#include "ToolRunner.h"
#include "codec/Png.h"
#include "format/LittleEndian.h"
#include "support/IssueFixtures.h"

namespace dovrel::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Glyph g's 16 rows: its number in the top row, a bar below.
std::array<uint8_t, 16> Glyph(uint8_t g) {
  std::array<uint8_t, 16> rows{};
  rows[0] = g;
  rows[15] = 0xFF;
  return rows;
}

// Three glyphs: 'A', Cyrillic Zhe, and the smiling face (the glyph of code 01h).
Bytes Psf2() {
  Bytes font(32, 0);
  format::WriteU32(font, 0, 0x864AB572);
  format::WriteU32(font, 8, 32);  // header size
  format::WriteU32(font, 12, 1);  // a Unicode table
  format::WriteU32(font, 16, 3);  // glyphs
  format::WriteU32(font, 20, 16);
  format::WriteU32(font, 24, 16);
  format::WriteU32(font, 28, 8);
  for (uint8_t g = 1; g <= 3; ++g) {
    const auto rows = Glyph(g);
    font.insert(font.end(), rows.begin(), rows.end());
  }
  for (const char* entry : {"A", "Ж", "☺"}) {
    font.insert(font.end(), entry, entry + std::char_traits<char>::length(entry));
    font.push_back(0xFF);
  }
  return font;
}

Bytes Psf1() {
  Bytes font = {0x36, 0x04, 0x02, 16};  // 256 glyphs with a Unicode table
  for (int g = 0; g < 256; ++g) {
    const auto rows = Glyph(static_cast<uint8_t>(g));
    font.insert(font.end(), rows.begin(), rows.end());
  }
  for (int g = 0; g < 256; ++g) {
    // Glyph 7 is 'Ё' (U+0401), glyph 9 'A'; the rest name nothing.
    if (g == 7) {
      font.insert(font.end(), {0x01, 0x04});
    }
    if (g == 9) {
      font.insert(font.end(), {0x41, 0x00});
    }
    font.insert(font.end(), {0xFF, 0xFF});
  }
  return font;
}

// Row `row` of the glyph of `code` in the font image, as a byte.
uint8_t ImageRow(const codec::IndexedImage& image, int code, int row) {
  uint8_t bits = 0;
  for (int k = 0; k < 8; ++k) {
    const auto at = static_cast<size_t>(code / 16 * 16 + row) * 128 + static_cast<size_t>(code % 16 * 8 + k);
    bits = static_cast<uint8_t>(bits | ((image.indices[at] != 0 ? 1 : 0) << (7 - k)));
  }
  return bits;
}

struct FontCase {
  const char* name;
  Bytes font;
  std::vector<std::pair<int, uint8_t>> codes;  // code page 866 code, glyph number
};

TEST(FontImport, GlyphsGoToTheCodesTheirCharactersHave) {
  const std::vector<FontCase> cases = {
      {"PSF2", Psf2(), {{0x41, 1}, {0x86, 2}, {0x01, 3}}},
      {"PSF1", Psf1(), {{0xF0, 7}, {0x41, 9}}},
  };
  for (const FontCase& c : cases) {
    TempDir dir;
    WriteBytes(dir / "font.psf", c.font);
    const ToolResult result =
        RunTool({"font", (dir / "font.psf").string(), "-o", (dir / "font.png").string()});
    ASSERT_EQ(result.exitCode, 0) << c.name << result.err;
    EXPECT_NE(result.err.find("warning: no glyph for"), std::string::npos) << c.name << result.err;
    const codec::IndexedResult image = codec::ReadPngIndexed((dir / "font.png").string());
    ASSERT_EQ(image.error, "");
    ASSERT_EQ(image.image.width, 128);
    ASSERT_EQ(image.image.height, 256);
    for (const auto& [code, glyph] : c.codes) {
      EXPECT_EQ(ImageRow(image.image, code, 0), glyph) << c.name << " code " << code;
      EXPECT_EQ(ImageRow(image.image, code, 15), 0xFF) << c.name << " code " << code;
    }
    EXPECT_EQ(ImageRow(image.image, 0x42, 15), 0) << c.name << ": a code without a glyph stays blank";
  }
}

TEST(FontImport, RefusesFontsOfAnotherSize) {
  TempDir dir;
  Bytes font = Psf1();
  font[3] = 14;  // 8 × 14
  WriteBytes(dir / "small.psf", font);
  const ToolResult result =
      RunTool({"font", (dir / "small.psf").string(), "-o", (dir / "font.png").string()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("glyphs of 8 x 14 pixels; the magazine's font is 8 x 16"), std::string::npos)
      << result.err;
}

TEST(FontImport, ReadsAGzippedConsoleFont) {
  const std::filesystem::path font = "/usr/share/consolefonts/Cyr_a8x16.psf.gz";
  if (!std::filesystem::exists(font)) {
    GTEST_SKIP() << font << " is not installed";
  }
  TempDir dir;
  const ToolResult result = RunTool({"font", font.string(), "-o", (dir / "font.png").string()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const codec::IndexedResult image = codec::ReadPngIndexed((dir / "font.png").string());
  ASSERT_EQ(image.error, "");
  // 'Ж' (86h) has ink; the space (20h) has none.
  int ink = 0;
  for (int row = 0; row < 16; ++row) {
    ink += ImageRow(image.image, 0x86, row) != 0 ? 1 : 0;
    EXPECT_EQ(ImageRow(image.image, 0x20, row), 0);
  }
  EXPECT_GT(ink, 4);
}

}  // namespace
}  // namespace dovrel::testing
