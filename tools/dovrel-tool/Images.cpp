/*
 * Moves pictures, sprites and the font between their in-memory form and PNG files. The two
 * directions fail differently: writers pass the codec's error string to Check, which throws, while
 * readers put the error into the report and return nullopt, so the caller can go on to the next
 * file. Pixel indices pass through unchanged; a picture's palette is scaled between 6 and 8 bits.
 * The font is the one format repacked here, from one bit a pixel to one index a pixel and back.
 */
#include "Images.h"

#include <algorithm>
#include <filesystem>

#include "Cli.h"
#include "codec/Png.h"

namespace dovrel::tool {
namespace {

// The codec signals success with an empty string; a message becomes the exception as it stands.
void Check(const std::string& error) {
  if (!error.empty()) {
    throw ToolFailure{error};
  }
}

bool Exists(const std::string& path, const SourcePosition& at, const Place& place, Report& report) {
  // The error_code overload does not throw; a path that cannot be examined counts as missing.
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) {
    report.ErrorAt(at, place, "no such file");
    return false;
  }
  return true;
}

// The PNG reader's message without the file name it starts with, which the
// report's position already gives.
std::string Reason(const std::string& error, const std::string& path) {
  const std::string prefix = path + ": ";
  return error.starts_with(prefix) ? error.substr(prefix.size()) : error;
}

}  // namespace

PngPalette768 PngPaletteOf(std::span<const uint8_t, 768> dac) {
  PngPalette768 palette{};
  std::transform(dac.begin(), dac.end(), palette.begin(), DacToPng);
  return palette;
}

PngPalette768 GreyPalette() {
  PngPalette768 palette{};
  // Three bytes make an entry, so i / 3 gives red, green and blue the entry's own index: entry 0
  // is black and entry 255 (bytes 765 to 767) is white.
  for (size_t i = 0; i < 768; ++i) {
    palette[i] = static_cast<uint8_t>(i / 3);
  }
  return palette;
}

void WritePicturePng(const std::string& path, const authoring::Picture& picture) {
  const PngPalette768 palette = PngPaletteOf(picture.palette);
  Check(codec::WritePngIndexed(path, authoring::kPictureWidth, authoring::kPictureHeight, picture.pixels,
                               palette));
}

void WriteSpritePng(const std::string& path, const authoring::Sprite& sprite, const PngPalette768& palette,
                    bool transparentZero) {
  Check(codec::WritePngIndexed(path, sprite.width, static_cast<int>(sprite.rows), sprite.pixels, palette,
                               transparentZero));
}

std::array<uint8_t, kFontImageWidth * kFontImageHeight> FontPixels(std::span<const uint8_t, 4096> font) {
  std::array<uint8_t, kFontImageWidth * kFontImageHeight> pixels{};
  for (size_t code = 0; code < 256; ++code) {
    // Glyphs lie 16 to a row. Code 65 has left = (65 % 16) * 8 = 8 and top = (65 / 16) * 16 = 64,
    // and its rows are font bytes 1040 to 1055.
    const size_t left = (code % 16) * 8;
    const size_t top = (code / 16) * 16;
    for (size_t row = 0; row < 16; ++row) {
      const uint8_t bits = font[code * 16 + row];
      for (size_t k = 0; k < 8; ++k) {
        // Bit 7 is the leftmost pixel, so k = 0 shifts by 7 and k = 7 by 0.
        pixels[(top + row) * kFontImageWidth + left + k] = static_cast<uint8_t>((bits >> (7 - k)) & 1);
      }
    }
  }
  return pixels;
}

void WriteFontPng(const std::string& path, std::span<const uint8_t, 4096> font) {
  PngPalette768 palette{};
  palette[3] = palette[4] = palette[5] = 255;  // 0 paper black, 1 ink white
  Check(codec::WritePngIndexed(path, kFontImageWidth, kFontImageHeight, FontPixels(font), palette));
}

std::optional<authoring::Picture> ReadPicturePng(const std::string& path, const SourcePosition& at,
                                                 const Place& place, Report& report) {
  if (!Exists(path, at, place, report)) {
    return std::nullopt;
  }
  const codec::IndexedResult read = codec::ReadPngIndexed(path);
  if (!read.error.empty()) {
    report.ErrorAt(at, place,
                   read.error + " (a picture is an 8-bit indexed PNG of 640 x 480 with its palette)");
    return std::nullopt;
  }
  const codec::IndexedImage& image = read.image;
  // The size must match exactly, as a Picture has no width or height of its own to record another
  // one.
  if (image.width != static_cast<int>(authoring::kPictureWidth) ||
      image.height != static_cast<int>(authoring::kPictureHeight)) {
    report.ErrorAt(at, place,
                   std::to_string(image.width) + " x " + std::to_string(image.height) +
                       " pixels; a picture is 640 x 480");
    return std::nullopt;
  }
  authoring::Picture picture;
  picture.pixels = image.indices;
  // Stops at the shorter of the two palettes; entries the PNG does not give keep the value a new
  // Picture has.
  for (size_t i = 0; i < picture.palette.size() && i < image.palette.size(); ++i) {
    picture.palette[i] = PngToDac(image.palette[i]);
  }
  return picture;
}

std::optional<authoring::Sprite> ReadSpritePng(const std::string& path, const SourcePosition& at,
                                               const Place& place, Report& report) {
  if (!Exists(path, at, place, report)) {
    return std::nullopt;
  }
  const codec::IndexedResult read = codec::ReadPngIndexed(path);
  if (!read.error.empty()) {
    report.ErrorAt(at, place, Reason(read.error, path) + " (a sprite is an 8-bit indexed PNG)");
    return std::nullopt;
  }
  const codec::IndexedImage& image = read.image;
  // These limits keep the casts below lossless: the width goes into 16 bits, the row count into
  // 32.
  if (image.width > 65535 || image.height > 65536) {
    report.ErrorAt(at, place, "larger than a sprite can be (65535 x 65536)");
    return std::nullopt;
  }
  authoring::Sprite sprite;
  sprite.width = static_cast<uint16_t>(image.width);
  sprite.rows = static_cast<uint32_t>(image.height);
  // The PNG's palette is not kept: a sprite holds indices alone, which is why WriteSpritePng has
  // to be handed a palette.
  sprite.pixels = image.indices;
  return sprite;
}

std::optional<std::array<uint8_t, 4096>> ReadFontPng(const std::string& path, const SourcePosition& at,
                                                     Report& report) {
  if (!Exists(path, at, Place::Font(), report)) {
    return std::nullopt;
  }
  // Indexed: index 0 is paper. Anything else: a bright, opaque pixel is ink.
  std::vector<uint8_t> ink;
  int width = 0;
  int height = 0;
  // A failed indexed read is not reported, since the file may be a true-colour PNG. If the RGBA
  // read fails too, its message is the one the report gets.
  if (const codec::IndexedResult indexed = codec::ReadPngIndexed(path); indexed.error.empty()) {
    width = indexed.image.width;
    height = indexed.image.height;
    for (const uint8_t index : indexed.image.indices) {
      ink.push_back(index != 0 ? 1 : 0);
    }
  } else {
    const codec::RgbaResult rgba = codec::ReadPngRgba(path);
    if (!rgba.error.empty()) {
      report.ErrorAt(at, Place::Font(), Reason(rgba.error, path));
      return std::nullopt;
    }
    width = rgba.image.width;
    height = rgba.image.height;
    for (size_t i = 0; i + 3 < rgba.image.rgba.size(); i += 4) {
      // Weighted brightness from 0 to 255, the weights adding up to 100. Pure green gives 255 * 59
      // / 100 = 150 and becomes ink; pure red gives 76 and becomes paper.
      const unsigned light =
          (rgba.image.rgba[i] * 30U + rgba.image.rgba[i + 1] * 59U + rgba.image.rgba[i + 2] * 11U) / 100;
      ink.push_back(light >= 128 && rgba.image.rgba[i + 3] >= 128 ? 1 : 0);
    }
  }
  // Must come before the glyph loop, which indexes ink as a 128 x 256 grid.
  if (width != kFontImageWidth || height != kFontImageHeight) {
    report.ErrorAt(at, Place::Font(),
                   std::to_string(width) + " x " + std::to_string(height) +
                       " pixels; the font image is 128 x 256 (16 x 16 glyphs of 8 x 16)");
    return std::nullopt;
  }
  // The inverse of FontPixels, with the same grid arithmetic: ink in the first and last pixel of a
  // row gives 0x80 | 0x01 = 0x81.
  std::array<uint8_t, 4096> font{};
  for (size_t code = 0; code < 256; ++code) {
    const size_t left = (code % 16) * 8;
    const size_t top = (code / 16) * 16;
    for (size_t row = 0; row < 16; ++row) {
      uint8_t bits = 0;
      for (size_t k = 0; k < 8; ++k) {
        bits = static_cast<uint8_t>(bits | (ink[(top + row) * kFontImageWidth + left + k] << (7 - k)));
      }
      font[code * 16 + row] = bits;
    }
  }
  return font;
}

}  // namespace dovrel::tool
