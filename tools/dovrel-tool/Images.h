#pragma once
// The PNG files of an issue source: pictures, sprites and the font.
//
// Palettes: the data file holds 6-bit DAC values v (0..63); a PNG holds
// c = (v × 255 + 31) / 63, read back as v = (c × 63 + 127) / 255, which
// brings every v back exactly and rounds any other c to the nearest v.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "Diagnostics.h"
#include "authoring/IssueContent.h"

namespace dovrel::tool {

constexpr uint8_t DacToPng(uint8_t v) {
  return static_cast<uint8_t>((std::min<unsigned>(v, 63) * 255 + 31) / 63);
}
constexpr uint8_t PngToDac(uint8_t c) {
  return static_cast<uint8_t>((c * 63U + 127) / 255);
}

using PngPalette768 = std::array<uint8_t, 768>;

// 8-bit PNG palette of a 6-bit DAC palette (values above 63 count as 63).
PngPalette768 PngPaletteOf(std::span<const uint8_t, 768> dac);
// A grey ramp, for sprites whose picture is missing.
PngPalette768 GreyPalette();

// Each writer throws ToolFailure naming the file on a failed write.
void WritePicturePng(const std::string& path, const authoring::Picture& picture);
void WriteSpritePng(const std::string& path, const authoring::Sprite& sprite, const PngPalette768& palette,
                    bool transparentZero);
void WriteFontPng(const std::string& path, std::span<const uint8_t, 4096> font);

// Each reader reports what is wrong with the file at `at` and returns
// nullopt; `place` says which entry the file is for.
std::optional<authoring::Picture> ReadPicturePng(const std::string& path, const SourcePosition& at,
                                                 const Place& place, Report& report);
std::optional<authoring::Sprite> ReadSpritePng(const std::string& path, const SourcePosition& at,
                                               const Place& place, Report& report);
std::optional<std::array<uint8_t, 4096>> ReadFontPng(const std::string& path, const SourcePosition& at,
                                                     Report& report);

// Glyph grid geometry of the font image.
inline constexpr int kFontImageWidth = 128;
inline constexpr int kFontImageHeight = 256;
// The raw font (256 glyphs × 16 rows, bit 7 leftmost) as 128 × 256 cells of 0 or 1.
std::array<uint8_t, kFontImageWidth * kFontImageHeight> FontPixels(std::span<const uint8_t, 4096> font);

}  // namespace dovrel::tool
