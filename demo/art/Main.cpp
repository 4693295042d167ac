// dovrel-demo-art: draws the demo issue's pictures and sprites and writes
// them as indexed PNGs in the layout of an issue source folder
// (docs/issue-format.md): pictures/01.png .. 03.png, sprites/01.png ..
// 18.png and, on request, font.png from the console font; or the program's
// icon at its sizes (Icon.h).
//
//   dovrel-demo-art --font cp866-8x16.psf.gz --out DIR [--font-png]
//   dovrel-demo-art --font cp866-8x16.psf.gz --icons DIR

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConsoleFont.h"
#include "Icon.h"
#include "Pictures.h"
#include "Quantise.h"
#include "authoring/SpriteRle.h"
#include "codec/Png.h"

namespace dovrel::demo::art {
namespace {

// The entries the magazine's screens give a meaning to; the art gets the
// rest. The same in every picture, so text and cursor look alike on all.
std::vector<FixedColour> IssueColours() {
  std::vector<FixedColour> fixed = {
      {0, 0x000000},    // black; transparent in sprites
      {1, 0x141A30},    // highlight bar ink: deep navy
      {193, 0xF2C14E},  // highlight bar paper: gold
      {194, 0xF4ECD6},  // text ink: warm cream
      {241, 0x0C0C16},  // cursor outline
      {255, 0xFFFDF4},  // cursor fill
  };
  // 208-215: the ink's own ramp, muted to bright; 216-223: warm accents from
  // pale gold to orange. They fade with the text.
  for (int i = 0; i < 8; ++i) {
    const float t = static_cast<float>(i) / 7.0F;
    const Rgb a = Mix(Hex(0x9C9484), Hex(0xFFFFFF), t);
    const Rgb b = Mix(Hex(0xFFE49A), Hex(0xFF8A3C), t);
    auto pack = [](Rgb c) {
      auto byte = [](float v) { return static_cast<uint32_t>(std::lround(Clamp01(v) * 255.0F)); };
      return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
    };
    fixed.push_back({208 + i, pack(a)});
    fixed.push_back({216 + i, pack(b)});
  }
  return fixed;
}

void Write(const std::string& error) {
  if (!error.empty()) {
    throw std::runtime_error(error);
  }
}

std::string Numbered(int n, int digits) {
  std::string s = std::to_string(n);
  return std::string(static_cast<size_t>(digits) - s.size(), '0') + s;
}

void WritePicture(const PictureArt& art, int number, const std::filesystem::path& out) {
  std::vector<QuantiseSource> sources = {{&art.picture, {0, 0, kScreenWidth, kScreenHeight}, false}};
  for (const SpriteArt& sprite : art.sprites) {
    sources.push_back({&sprite.canvas, sprite.box, true});
  }
  const Quantiser quantiser(sources, IssueColours(), art.plain);
  const auto png = PngPaletteOf(quantiser.Palette());
  const std::vector<uint8_t> picture = quantiser.MapAll(art.picture);
  Write(codec::WritePngIndexed((out / "pictures" / (Numbered(number, 2) + ".png")).string(), kScreenWidth,
                               kScreenHeight, picture, png));

  for (const SpriteArt& sprite : art.sprites) {
    const int width = sprite.box.x1 - sprite.box.x0;
    const int height = sprite.box.y1 - sprite.box.y0;
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = sprite.box.y0; y < sprite.box.y1; ++y) {
      for (int x = sprite.box.x0; x < sprite.box.x1; ++x) {
        const uint8_t v = quantiser.Map(sprite.canvas, x, y);
        const uint8_t under = picture[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x)];
        switch (sprite.rule) {
          case SpriteRule::kOpaque:
            pixels.push_back(v);
            break;
          case SpriteRule::kChanged:
            pixels.push_back(v == under ? 0 : v);
            break;
          case SpriteRule::kCovered:
            pixels.push_back(sprite.cover.At(x - sprite.box.x0, y - sprite.box.y0) > 0 ? v : 0);
            break;
        }
      }
    }
    const bool band = sprite.rule == SpriteRule::kOpaque;
    const size_t packed = authoring::EncodeSpriteRle(
                              pixels, static_cast<uint32_t>(width),
                              band ? authoring::SpriteKind::kBandFrame : authoring::SpriteKind::kTransparent)
                              .size();
    // The viewer's work buffers: a band frame's code must stay below
    // 15768 bytes, a transparent sprite's below 10768.
    const size_t limit = band ? 15767 : 10767;
    std::cout << "sprite " << sprite.number << ": " << width << " x " << height << ", " << packed
              << " bytes coded\n";
    if (packed > limit) {
      throw std::runtime_error("sprite " + std::to_string(sprite.number) + " codes to " +
                               std::to_string(packed) + " bytes, more than the viewer's " +
                               std::to_string(limit));
    }
    Write(codec::WritePngIndexed((out / "sprites" / (Numbered(sprite.number, 2) + ".png")).string(), width,
                                 height, pixels, png, !band));
  }
}

void WriteFont(const ConsoleFont& font, const std::filesystem::path& out) {
  constexpr int kWidth = 16 * ConsoleFont::kWidth;
  constexpr int kHeight = 16 * ConsoleFont::kHeight;
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0);
  for (int code = 0; code < 256; ++code) {
    const int left = (code % 16) * ConsoleFont::kWidth;
    const int top = (code / 16) * ConsoleFont::kHeight;
    for (int y = 0; y < ConsoleFont::kHeight; ++y) {
      for (int x = 0; x < ConsoleFont::kWidth; ++x) {
        if (font.Ink(static_cast<unsigned char>(code), x, y)) {
          pixels[static_cast<size_t>(top + y) * kWidth + static_cast<size_t>(left + x)] = 1;
        }
      }
    }
  }
  std::array<uint8_t, 768> palette{};
  palette[3] = palette[4] = palette[5] = 255;
  Write(codec::WritePngIndexed((out / "font.png").string(), kWidth, kHeight, pixels, palette));
}

constexpr const char* kUsage =
    "usage: dovrel-demo-art --font FONT.psf.gz --out DIR [--font-png]\n"
    "       dovrel-demo-art --font FONT.psf.gz --icons DIR\n";

int Run(const std::vector<std::string>& args) {
  std::string fontPath;
  std::filesystem::path out;
  std::filesystem::path icons;
  bool fontPng = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--font" && i + 1 < args.size()) {
      fontPath = args[++i];
    } else if (args[i] == "--out" && i + 1 < args.size()) {
      out = args[++i];
    } else if (args[i] == "--icons" && i + 1 < args.size()) {
      icons = args[++i];
    } else if (args[i] == "--font-png") {
      fontPng = true;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (fontPath.empty() || out.empty() == icons.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  const ConsoleFont font = ConsoleFont::Load(fontPath);
  if (!icons.empty()) {
    WriteIcons(font, icons);
    return 0;
  }
  std::filesystem::create_directories(out / "pictures");
  std::filesystem::create_directories(out / "sprites");
  if (fontPng) {
    WriteFont(font, out);
  }
  WritePicture(DrawReaderPicture(font), 1, out);
  WritePicture(DrawMenuPicture(font), 2, out);
  WritePicture(DrawTitlePicture(font), 3, out);
  return 0;
}

}  // namespace
}  // namespace dovrel::demo::art

int main(int argc, char** argv) {
  try {
    return dovrel::demo::art::Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "dovrel-demo-art: " << e.what() << "\n";
    return 1;
  }
}
