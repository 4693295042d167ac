// The sprites' run-length coder: exact codes for the cases that matter to
// the two drawers, round trips, and the decoder's refusals.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "authoring/SpriteRle.h"

namespace dovrel::authoring {
namespace {

using Bytes = std::vector<uint8_t>;

// The code is compared byte for byte, because a round trip alone would accept a longer code for
// the same pixels.
struct EncodeRow {
  std::string name;
  Bytes pixels;
  uint32_t width;
  SpriteKind kind;
  Bytes code;
};

class SpriteRleEncode : public ::testing::TestWithParam<EncodeRow> {};

TEST_P(SpriteRleEncode, GivesExactlyThisCode) {
  const EncodeRow& row = GetParam();
  EXPECT_EQ(EncodeSpriteRle(row.pixels, row.width, row.kind), row.code);
}

constexpr SpriteKind kBand = SpriteKind::kBandFrame;
constexpr SpriteKind kTransparent = SpriteKind::kTransparent;

// A byte from C0h up is a run: its low six bits are the length and the next byte is the value, so
// C6h 5 means six fives. A lower byte is one pixel. With 64 equal pixels, FFh takes 63 and the one
// left over is a plain literal.
INSTANTIATE_TEST_SUITE_P(
    Table, SpriteRleEncode,
    ::testing::Values(
        // A band frame's run goes on into the next row; a transparent
        // sprite's run stops at the row end.
        EncodeRow{"BandRunCrossesRowEnd", {5, 5, 5, 5, 5, 5, 1, 2}, 4, kBand, {0xC6, 5, 1, 2}},
        EncodeRow{"TransparentRunStopsAtRowEnd",
                  {5, 5, 5, 5, 5, 5, 1, 2},
                  4,
                  kTransparent,
                  {0xC4, 5, 0xC2, 5, 1, 2}},
        // Values from C0h up are always a run, even alone.
        EncodeRow{"HighValueAloneIsARun", {0xC0, 0x10, 0xFF}, 3, kBand, {0xC1, 0xC0, 0x10, 0xC1, 0xFF}},
        EncodeRow{"BelowC0AloneIsLiteral", {0xBF, 0x00, 0x3F}, 3, kBand, {0xBF, 0x00, 0x3F}},
        EncodeRow{"TwoEqualPixelsAreARun", {7, 7}, 2, kBand, {0xC2, 7}},
        // 63 is the longest run.
        EncodeRow{"RunsSplitAt63", Bytes(64, 9), 64, kBand, {0xFF, 9, 9}},
        EncodeRow{"RunOf126", Bytes(126, 0xC8), 126, kTransparent, {0xFF, 0xC8, 0xFF, 0xC8}},
        EncodeRow{"TransparentZerosAreRunsToo", {0, 0, 0, 0, 0, 9}, 6, kTransparent, {0xC5, 0, 9}},
        EncodeRow{"WidthZeroIsEmpty", {}, 0, kBand, {}}),
    [](const ::testing::TestParamInfo<EncodeRow>& test) { return test.param.name; });

TEST(SpriteRle, RoundTripsAndATransparentCodeNeverCrossesARowEnd) {
  // The fixed seed gives the same 200 images on each run, so a failing trial can be repeated.
  std::mt19937 random(12345);
  for (int trial = 0; trial < 200; ++trial) {
    const auto width = static_cast<uint32_t>(1 + random() % 150);
    const auto rows = static_cast<uint32_t>(1 + random() % 40);
    // Few colours, so that runs of every length occur, across row ends too.
    const auto colours = static_cast<uint32_t>(1 + random() % 4);
    Bytes pixels(size_t{width} * rows);
    uint8_t value = 0;
    for (uint8_t& pixel : pixels) {
      // The value is drawn anew for about one pixel in 40, so runs often outlast a short row and
      // some exceed the limit of 63. D5h, possible with four colours, lies above C0h and needs a
      // run even for a single pixel.
      if (random() % 40 == 0) {
        value = static_cast<uint8_t>((random() % colours) * 0x47);  // 0, 47h, 8Eh, D5h
      }
      pixel = value;
    }
    for (const SpriteKind kind : {kBand, kTransparent}) {
      SCOPED_TRACE("trial " + std::to_string(trial) + (kind == kBand ? " band" : " transparent"));
      const Bytes code = EncodeSpriteRle(pixels, width, kind);
      // For a transparent sprite the decoder reports a run that crosses a row end, so kNone below
      // also shows that the encoder made none.
      const DecodedSprite decoded = DecodeSpriteRle(code, width, rows, kind);
      ASSERT_EQ(decoded.error, SpriteRleError::kNone);
      EXPECT_EQ(decoded.pixels, pixels);
      // The last token must complete the last row, with no bytes left over.
      EXPECT_EQ(decoded.bytesUsed, code.size());
    }
  }
}

TEST(SpriteRle, ABandFrameCodesSmallerThanTheSameImageRowByRow) {
  // 640 × 90 of one colour: the band code runs through the rows.
  const Bytes pixels(640 * 90, 3);
  // 57600 pixels need 915 runs, 914 of 63 and one of 18, at two bytes each: 1830.
  EXPECT_EQ(EncodeSpriteRle(pixels, 640, kBand).size(), 2 * ((640 * 90 + 62) / 63));
  // Each row starts afresh and needs ten runs of 63 and one of 10, so 22 bytes, or 1980 for 90
  // rows.
  EXPECT_EQ(EncodeSpriteRle(pixels, 640, kTransparent).size(), 90 * 2 * 11);
}

TEST(SpriteRle, DecodingStopsWithTheTokenThatCompletesTheLastRow) {
  // The run gives three fours and the literal 1 fills the fourth place, so the 2 and the 3 are
  // never read.
  const DecodedSprite decoded = DecodeSpriteRle(Bytes{0xC3, 4, 1, 2, 3}, 2, 2, kBand);
  EXPECT_EQ(decoded.error, SpriteRleError::kNone);
  EXPECT_EQ(decoded.pixels, (Bytes{4, 4, 4, 1}));
  EXPECT_EQ(decoded.bytesUsed, 3U);
}

// The pixels expected have the full width × rows size even after an error, except where the
// decoder refuses before it allocates.
struct DecodeErrorRow {
  std::string name;
  Bytes code;
  uint32_t width;
  uint32_t rows;
  SpriteKind kind;
  SpriteRleError error;
  Bytes pixels;  // what was decoded before the error, the rest 0
};

class SpriteRleDecodeError : public ::testing::TestWithParam<DecodeErrorRow> {};

TEST_P(SpriteRleDecodeError, ReportsAndKeepsWhatCameBefore) {
  const DecodeErrorRow& row = GetParam();
  const DecodedSprite decoded = DecodeSpriteRle(row.code, row.width, row.rows, row.kind);
  EXPECT_EQ(decoded.error, row.error);
  EXPECT_EQ(decoded.pixels, row.pixels);
}

// A run that is too long is still written as far as it fits: C3h 6 fills the two pixels of its
// row, and a band run of 4 with three places left gives three sixes. Both report kRunAcrossRowEnd.
// In the last row, two bytes could give 63 pixels at most.
INSTANTIATE_TEST_SUITE_P(
    Table, SpriteRleDecodeError,
    ::testing::Values(
        DecodeErrorRow{
            "EndsBeforeTheLastRow", {1, 2, 3}, 2, 2, kBand, SpriteRleError::kTruncated, {1, 2, 3, 0}},
        DecodeErrorRow{
            "RunByteWithoutItsValue", {1, 0xC2}, 2, 2, kBand, SpriteRleError::kTruncated, {1, 0, 0, 0}},
        DecodeErrorRow{
            "RunOfLengthZero", {1, 0xC0, 5, 2}, 2, 2, kBand, SpriteRleError::kZeroRun, {1, 0, 0, 0}},
        DecodeErrorRow{"TransparentRunPastTheRowEnd",
                       {0xC3, 6, 1, 1, 1},
                       2,
                       3,
                       kTransparent,
                       SpriteRleError::kRunAcrossRowEnd,
                       {6, 6, 0, 0, 0, 0}},
        DecodeErrorRow{"BandRunPastTheLastRow",
                       {1, 0xC4, 6},
                       2,
                       2,
                       kBand,
                       SpriteRleError::kRunAcrossRowEnd,
                       {1, 6, 6, 6}},
        // 65535 × 65536 pixels cannot come from 2 bytes: refused before
        // anything is allocated.
        DecodeErrorRow{
            "FarTooBigForItsData", {0xFF, 1}, 65535, 65536, kBand, SpriteRleError::kTruncated, {}}),
    [](const ::testing::TestParamInfo<DecodeErrorRow>& test) { return test.param.name; });

TEST(SpriteRle, PixelsThatAreNotWholeRowsAreRefused) {
  // Seven pixels make three and a half rows of 2.
  EXPECT_THROW(EncodeSpriteRle(Bytes(7), 2, kBand), std::invalid_argument);
  // Width 0 is accepted with no pixels, as the table above shows, but a single pixel has no row to
  // belong to.
  EXPECT_THROW(EncodeSpriteRle(Bytes(1), 0, kBand), std::invalid_argument);
}

}  // namespace
}  // namespace dovrel::authoring
