/*
 * Encodes small synthetic pictures as PNG, decodes them again and compares every pixel, for
 * indexed, RGB and RGBA data, in memory and through a file. The pictures come from simple
 * formulas, so that a shifted row or a swapped channel changes the values. Failures are reported
 * as text in an error string, where empty means success, so the tests look at that string before
 * they use an image. The remaining tests feed wrong sizes, damaged data and impossible paths, and
 * expect a message each time.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/Png.h"

namespace dovrel::codec {
namespace {

constexpr int kWidth = 23;  // odd, so rows are not a multiple of anything
constexpr int kHeight = 13;

std::vector<uint8_t> Indices() {
  std::vector<uint8_t> indices(kWidth * kHeight);
  for (size_t i = 0; i < indices.size(); ++i) {
    // Neighbouring pixels differ by 37 and the row number is added on top, so a displaced pixel or
    // row shows. Pixel 0 has index 0, which gives the transparent entry at least one user.
    indices[i] = static_cast<uint8_t>(i * 37 + i / kWidth);
  }
  return indices;
}

// Red rises while green falls, and blue follows a third pattern: entry 10 is 10, 245, 70.
// Exchanged channels therefore cannot pass unnoticed.
std::array<uint8_t, 768> Palette() {
  std::array<uint8_t, 768> palette{};
  for (size_t i = 0; i < 256; ++i) {
    palette[3 * i] = static_cast<uint8_t>(i);
    palette[3 * i + 1] = static_cast<uint8_t>(255 - i);
    palette[3 * i + 2] = static_cast<uint8_t>(i * 7);
  }
  return palette;
}

TEST(Png, IndexedRoundTripKeepsIndicesAndPalette) {
  const std::vector<uint8_t> indices = Indices();
  const std::array<uint8_t, 768> palette = Palette();
  for (const bool transparentZero : {false, true}) {
    const PngBytes png = EncodePngIndexed(kWidth, kHeight, indices, palette, transparentZero);
    ASSERT_EQ(png.error, "");
    const IndexedResult back = DecodePngIndexed(png.bytes);
    ASSERT_EQ(back.error, "");
    EXPECT_EQ(back.image.width, kWidth);
    EXPECT_EQ(back.image.height, kHeight);
    EXPECT_EQ(back.image.indices, indices);
    EXPECT_EQ(back.image.palette, std::vector<uint8_t>(palette.begin(), palette.end()));
    // The alpha list may be shorter than the palette, and entries beyond its end are opaque. One 0
    // is thus enough to make entry 0 alone transparent.
    EXPECT_EQ(back.image.alpha, transparentZero ? std::vector<uint8_t>{0} : std::vector<uint8_t>{});

    // The same file seen as colours: each pixel is its palette entry.
    const RgbaResult rgba = DecodePngRgba(png.bytes);
    ASSERT_EQ(rgba.error, "");
    // The size is asserted first because the loop below indexes the pixels without a check.
    ASSERT_EQ(rgba.image.rgba.size(), indices.size() * 4);
    for (size_t i = 0; i < indices.size(); ++i) {
      const size_t entry = indices[i];
      ASSERT_EQ(rgba.image.rgba[4 * i], palette[3 * entry]) << "pixel " << i;
      ASSERT_EQ(rgba.image.rgba[4 * i + 1], palette[3 * entry + 1]) << "pixel " << i;
      ASSERT_EQ(rgba.image.rgba[4 * i + 2], palette[3 * entry + 2]) << "pixel " << i;
      ASSERT_EQ(rgba.image.rgba[4 * i + 3], transparentZero && entry == 0 ? 0 : 255) << "pixel " << i;
    }
  }
}

TEST(Png, RgbRoundTripThroughAFile) {
  std::vector<uint8_t> rgb(kWidth * kHeight * 3);
  for (size_t i = 0; i < rgb.size(); ++i) {
    rgb[i] = static_cast<uint8_t>(i * 13);
  }
  const std::string path = (std::filesystem::temp_directory_path() / "dovrel-png-rgb-test.png").string();
  ASSERT_EQ(WritePngRgb(path, kWidth, kHeight, rgb), "");
  const RgbaResult back = ReadPngRgba(path);
  // The file is removed before the results are asserted, since a failed assertion leaves the test
  // at once and would leave the file behind.
  std::remove(path.c_str());
  ASSERT_EQ(back.error, "");
  ASSERT_EQ(back.image.width, kWidth);
  ASSERT_EQ(back.image.height, kHeight);
  for (size_t i = 0; i < size_t{kWidth} * size_t{kHeight}; ++i) {
    for (size_t c = 0; c < 3; ++c) {
      ASSERT_EQ(back.image.rgba[4 * i + c], rgb[3 * i + c]) << "pixel " << i;
    }
    // RGB data carries no alpha, so every pixel must come back opaque.
    ASSERT_EQ(back.image.rgba[4 * i + 3], 255);
  }
  EXPECT_NE(DecodePngIndexed(EncodePngRgb(kWidth, kHeight, rgb).bytes).error, "")
      << "an RGB file has no indices to give";
}

TEST(Png, RgbaRoundTripKeepsEveryAlpha) {
  // Alpha runs through all 256 values, so a dropped or premultiplied
  // channel shows as a changed byte.
  std::vector<uint8_t> rgba(kWidth * kHeight * 4);
  for (size_t i = 0; i < rgba.size(); ++i) {
    rgba[i] = static_cast<uint8_t>(i % 4 == 3 ? i / 4 : i * 29);
  }
  const PngBytes png = EncodePngRgba(kWidth, kHeight, rgba);
  ASSERT_EQ(png.error, "");
  const RgbaResult back = DecodePngRgba(png.bytes);
  ASSERT_EQ(back.error, "");
  EXPECT_EQ(back.image.width, kWidth);
  EXPECT_EQ(back.image.height, kHeight);
  // The colours must survive even where alpha is 0: pixel 0 is fully transparent and still has to
  // come back as 0, 29, 58.
  EXPECT_EQ(back.image.rgba, rgba);
  EXPECT_NE(EncodePngRgba(kWidth, kHeight, std::vector<uint8_t>(kWidth * kHeight * 3)).error, "")
      << "three bytes a pixel are too few";
}

TEST(Png, EncoderRejectsWrongSizes) {
  const std::array<uint8_t, 768> palette = Palette();
  // Ten bytes, where the indexed picture needs 299 and the RGB one 897.
  const std::vector<uint8_t> few(10);
  EXPECT_NE(EncodePngIndexed(kWidth, kHeight, few, palette).error, "");
  EXPECT_NE(EncodePngRgb(kWidth, kHeight, few).error, "");
  // The empty data does match a size of 0 by 0, so it is the size itself that must be refused.
  EXPECT_NE(EncodePngRgb(0, 0, {}).error, "");
  EXPECT_NE(EncodePngIndexed(-1, 10, few, palette).error, "");
}

TEST(Png, DamagedDataGivesAMessageNeverACrash) {
  const std::vector<uint8_t> good = EncodePngIndexed(kWidth, kHeight, Indices(), Palette()).bytes;
  ASSERT_FALSE(good.empty());
  // Every truncation, and a flipped byte at every position (the chunk CRCs
  // catch those in the header and the data).
  for (size_t length = 0; length < good.size(); ++length) {
    // A view of the first bytes only. Length 0 is included, so empty input must give a message
    // too.
    const std::span<const uint8_t> cut(good.data(), length);
    EXPECT_NE(DecodePngIndexed(cut).error, "") << "cut at " << length;
    EXPECT_NE(DecodePngRgba(cut).error, "") << "cut at " << length;
  }
  for (size_t at = 0; at < good.size(); ++at) {
    // A fresh copy for each position, so that exactly one byte is wrong at a time.
    std::vector<uint8_t> damaged = good;
    // XOR with a value other than zero changes the byte whatever it was.
    damaged[at] ^= 0x5A;
    const IndexedResult indexed = DecodePngIndexed(damaged);
    const RgbaResult rgba = DecodePngRgba(damaged);
    EXPECT_NE(indexed.error, "") << "flipped byte " << at;
    EXPECT_NE(rgba.error, "") << "flipped byte " << at;
    // A failed decode must not hand over a partly filled picture.
    EXPECT_TRUE(indexed.image.indices.empty());
  }
}

// The folder does not exist, so reading and writing both fail, and each message must contain the
// path that was asked for.
TEST(Png, MissingFileIsNamed) {
  const RgbaResult missing = ReadPngRgba("/nonexistent/dovrel/picture.png");
  EXPECT_NE(missing.error.find("/nonexistent/dovrel/picture.png"), std::string::npos) << missing.error;
  const std::array<uint8_t, 768> palette = Palette();
  const std::string error =
      WritePngIndexed("/nonexistent/dovrel/out.png", kWidth, kHeight, Indices(), palette);
  EXPECT_NE(error.find("/nonexistent/dovrel/out.png"), std::string::npos) << error;
}

}  // namespace
}  // namespace dovrel::codec
