// Three screens of synthetic content compared with their reference images:
// a picture, sprites over it, and text with an ink escape.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "GraphicsFixture.h"
#include "support/Golden.h"

namespace dovrel::graphics::testing {
namespace {

// Entries 0..63 a red ramp, 64..127 green, 128..191 blue, 192..255 grey;
// the colours text uses stand out.
Palette TestPalette() {
  Palette p{};
  for (uint32_t i = 0; i < 256; ++i) {
    const auto level = static_cast<uint8_t>(i % 64);
    const uint32_t band = i / 64;
    for (uint32_t k = 0; k < 3; ++k) {
      p[i * 3 + k] = band == 3 || band == k ? level : uint8_t{0};
    }
  }
  const auto set = [&p](uint32_t i, uint8_t r, uint8_t g, uint8_t b) {
    p[i * 3] = r;
    p[i * 3 + 1] = g;
    p[i * 3 + 2] = b;
  };
  set(1, 0, 0, 20);      // highlight ink
  set(15, 63, 63, 0);    // escape ink
  set(193, 63, 40, 10);  // highlight paper
  set(194, 63, 63, 63);  // text ink
  return p;
}

// Diagonal colour bands with a lighter frame: easy to see a shifted row.
uint8_t PicturePixel(uint32_t x, uint32_t y) {
  if (x < 8 || y < 8 || x >= 632 || y >= 472) {
    return 250;
  }
  const uint32_t band = ((x + y) / 80) % 3;
  return static_cast<uint8_t>(band * 64 + 16 + (x / 20) % 40);
}

class GoldenScreens : public GraphicsTest {
 protected:
  static constexpr uint32_t kPictureAt = 8192;

  void ShowTestPicture() {
    std::vector<uint8_t> bytes(768 + kScreenBytes);
    const Palette p = TestPalette();
    std::copy(p.begin(), p.end(), bytes.begin());
    for (uint32_t a = 0; a < kScreenBytes; ++a) {
      bytes[768 + a] = PicturePixel(a % 640, a / 640);
    }
    Store(kPictureAt, bytes);
    pictures.ShowPicture(kPictureAt);
    palette.FadeIn();
  }

  void Check(const std::string& name) {
    dovrel::testing::ExpectMatchesGolden(name, Frame().Pixels(), host.Dac());
  }
};

TEST_F(GoldenScreens, Picture) {
  ShowTestPicture();
  Check("graphics-picture");
}

TEST_F(GoldenScreens, SpritesOverThePicture) {
  ShowTestPicture();
  // A band frame: a grey ramp across, dark stripes every 16 rows.
  std::vector<uint8_t> band(640 * 90);
  for (uint32_t i = 0; i < band.size(); ++i) {
    const uint32_t x = i % 640;
    const uint32_t y = i / 640;
    band[i] = y % 16 == 0 ? uint8_t{192} : static_cast<uint8_t>(192 + 20 + x / 16);
  }
  PutSprite(1, 1000, EncodeRuns(band), 640, 89);
  pictures.DrawPageFrame(1);
  // A transparent diamond of 41 × 41 with a hole, at the first menu spot.
  std::vector<uint8_t> diamond(41 * 41);
  for (int y = 0; y < 41; ++y) {
    for (int x = 0; x < 41; ++x) {
      const int d = std::abs(x - 20) + std::abs(y - 20);
      diamond[static_cast<size_t>(y) * 41 + static_cast<size_t>(x)] =
          d > 20 || d < 6 ? uint8_t{0} : static_cast<uint8_t>(100 + d);
    }
  }
  PutSprite(13, 40000, EncodeRuns(diamond, 41), 41, 40);
  pictures.SetSpritePosition(213, 118);
  pictures.DrawSprite(13);
  Check("graphics-sprite");
}

// A few capitals, 5 × 7 doubled in height, enough to read the screen.
std::vector<uint8_t> TestFont() {
  struct Glyph {
    char code;
    std::array<std::string_view, 7> rows;
  };
  const std::array<Glyph, 9> glyphs{{
      {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
      {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
      {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
      {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
      {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
      {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
      {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
      {'@', {".###.", "#...#", "#.###", "#.#.#", "#.###", "#....", ".####"}},
      {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
  }};
  std::vector<uint8_t> raw(kRawFontBytes, 0);
  for (const Glyph& g : glyphs) {
    for (size_t r = 0; r < 7; ++r) {
      uint8_t bits = 0;
      for (size_t k = 0; k < 5; ++k) {
        bits = static_cast<uint8_t>(bits | (g.rows[r][k] == '#' ? 0x40 >> k : 0));
      }
      const auto at = static_cast<size_t>(static_cast<uint8_t>(g.code)) * 16 + 1 + r * 2;
      raw[at] = bits;
      raw[at + 1] = bits;
    }
  }
  return raw;
}

TEST_F(GoldenScreens, TextWithAnInkEscape) {
  ShowTestPicture();
  const std::vector<uint8_t> font = TestFont();
  text.BuildFont(RawFont(font.data(), kRawFontBytes));
  text.DrawText("HELLO @X015WORLD", 40, 40, 194, 0);
  text.DrawText(" HELLO WORLD @X ", 40, 80, 1, 193);
  text.DrawText("HELLO@X$0FWORLD", 40, 120, 194, 0);
  text.DrawText("@XabcHELLO@X194WORLD", 40, 160, 15, 0);
  Check("graphics-text");
}

}  // namespace
}  // namespace dovrel::graphics::testing
