// Pictures, strips and the two sprite drawers, with the store filled
// directly, so each fixture shows the bytes it draws.

#include <gtest/gtest.h>

#include <numeric>

#include "GraphicsFixture.h"

namespace dovrel::graphics::testing {
namespace {

// Adds two backgrounds to the graphics fixture, a stored picture and numbered rows, and a way to
// count the screen bytes a call changed.
class PictureCopyTest : public GraphicsTest {
 protected:
  static constexpr uint32_t kPictureAt = 4096;
  static constexpr uint8_t kBackground = 0xEE;

  // The sum wraps at 256. A step right adds 3 and a step down adds 7, so a picture shifted by one
  // pixel or one row does not match.
  static uint8_t PicturePixel(uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * 3 + y * 7); }

  // A picture: palette bytes i % 64, then 480 rows of PicturePixel.
  void StorePicture(uint32_t at) {
    std::vector<uint8_t> bytes(768 + kScreenBytes);
    for (uint32_t i = 0; i < 768; ++i) {
      bytes[i] = static_cast<uint8_t>(i % 64);
    }
    for (uint32_t y = 0; y < kScreenHeight; ++y) {
      for (uint32_t x = 0; x < kScreenWidth; ++x) {
        // The pixels follow directly after the 768 palette bytes, row by row in screen order,
        // which is the layout ShowPicture reads.
        bytes[768 + LinearAddress(x, y)] = PicturePixel(x, y);
      }
    }
    Store(at, bytes);
  }

  // Screen rows that hold their row number, so a moved band shows where it
  // came from.
  void NumberRows() {
    for (uint32_t y = 0; y < kScreenHeight; ++y) {
      for (uint32_t x = 0; x < kScreenWidth; ++x) {
        // The value wraps at 256, so row 300 holds 44 in even columns and 45 in odd ones. Rows 256
        // apart look the same; tests that move a band must use another distance.
        Frame().Put(LinearAddress(x, y), static_cast<uint8_t>(y + x % 2));
      }
    }
  }

  // Compares the screen with a copy of at least kScreenBytes bytes. A pixel drawn in the colour it
  // already had is not counted, so tests that expect an exact count draw colours that differ from
  // the fill.
  size_t CountDifferences(const std::vector<uint8_t>& before) {
    size_t count = 0;
    for (uint32_t a = 0; a < kScreenBytes; ++a) {
      count += Frame().Get(a) != before[a] ? 1U : 0U;
    }
    return count;
  }
};

// --- pictures ---

class ShowPictureRows : public PictureCopyTest, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(ShowPictureRows, CopiesPaletteAndTheFirstRowsOnly) {
  const uint16_t rows = GetParam();
  StorePicture(kPictureAt);
  FillFrame(kBackground);
  Mark();
  // The row count must be set before the picture is shown. At 390, the bottom 90 rows keep the
  // background; these are the rows that DrawPageFrame fills.
  pictures.SetPictureRows(rows);
  pictures.ShowPicture(kPictureAt);
  for (uint32_t i = 0; i < 768; ++i) {
    ASSERT_EQ(palette.ScreenPalette()[i], i % 64);
  }
  for (uint32_t y = 0; y < kScreenHeight; ++y) {
    for (uint32_t x = 0; x < kScreenWidth; ++x) {
      ASSERT_EQ(Pixel(x, y), y < rows ? PicturePixel(x, y) : kBackground) << x << "," << y;
    }
  }
  EXPECT_TRUE(Events().empty()) << "the palette waits for the caller's upload";
}

INSTANTIATE_TEST_SUITE_P(Rows, ShowPictureRows, ::testing::Values(uint16_t{480}, uint16_t{390}),
                         [](const ::testing::TestParamInfo<uint16_t>& test) {
                           return std::to_string(test.param) + "Rows";
                         });

TEST_F(PictureCopyTest, PictureRowsStartsAtTheWholeScreen) {
  EXPECT_EQ(pictures.PictureRows(), 480);
}

TEST_F(PictureCopyTest, PicturePastTheStoreEndLeavesTheScreen) {
  FillFrame(kBackground);
  // The 768 palette bytes would still fit here, but only 232 bytes remain for pixels, less than
  // one row. The screen must stay untouched rather than show part of a picture.
  const uint32_t nearEnd = memory.BlockSize(storeHandle) - 1000;
  pictures.ShowPicture(nearEnd);
  EXPECT_EQ(CountDifferences(std::vector<uint8_t>(kScreenBytes, kBackground)), 0U);
}

// --- strips ---

struct StripSize {
  // Rows run from first up to, but not including, end; kb is the block size expected for them.
  uint16_t first;
  uint16_t end;
  uint16_t kb;
};

class StripSizes : public PictureCopyTest, public ::testing::WithParamInterface<StripSize> {};

TEST_P(StripSizes, AllocateOneKilobyteMoreThanTheRowsFill) {
  const StripSize& c = GetParam();
  NumberRows();
  const uint16_t handle = pictures.SaveStrip(c.first, c.end);
  ASSERT_EQ(memory.BlockSize(handle), c.kb * 1024U);
  const uint32_t length = (c.end - c.first) * 640U;
  // The whole block is read, including the spare bytes after the rows, so that a copy running too
  // long is noticed.
  const std::vector<uint8_t> saved = Block(handle, 0, c.kb * 1024U);
  const auto shown = Frame().Pixels();
  EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + length, shown.begin() + c.first * 640));
  EXPECT_TRUE(std::all_of(saved.begin() + length, saved.end(), [](uint8_t b) { return b == 0; }))
      << "nothing past the rows";
}

// The size is the row bytes divided by 1024, rounded down, plus one. Rows 300 to 317 are 17 * 640
// = 10880 bytes, which gives 10 + 1 = 11; rows 0 to 480 fill exactly 300 and still get 301. An
// empty range gets 1.
INSTANTIATE_TEST_SUITE_P(Sizes, StripSizes,
                         ::testing::Values(StripSize{0, 480, 301}, StripSize{102, 182, 51},
                                           StripSize{300, 317, 11}, StripSize{77, 77, 1}, StripSize{0, 8, 6}),
                         [](const ::testing::TestParamInfo<StripSize>& test) {
                           return "Rows" + std::to_string(test.param.first) + "To" +
                                  std::to_string(test.param.end);
                         });

TEST_F(PictureCopyTest, StripRestoresToOtherRows) {
  NumberRows();
  const std::vector<uint8_t> before = FrameCopy();
  const uint16_t handle = pictures.SaveStrip(100, 180);
  pictures.RestoreStrip(200, 280, handle);
  for (uint32_t y = 0; y < kScreenHeight; ++y) {
    // A step of 213 samples columns 0, 213, 426 and 639: both screen edges, and even as well as
    // odd columns.
    for (uint32_t x = 0; x < kScreenWidth; x += 213) {
      // Rows 200 to 279 now show what rows 100 to 179 held; all others keep their own content.
      const uint32_t from = y >= 200 && y < 280 ? y - 100 : y;
      ASSERT_EQ(Pixel(x, y), before[LinearAddress(x, from)]) << x << "," << y;
    }
  }
  // A shorter range restores only the block's first rows.
  pictures.RestoreStrip(0, 3, handle);
  EXPECT_EQ(Pixel(5, 0), before[LinearAddress(5, 100)]);
  EXPECT_EQ(Pixel(5, 2), before[LinearAddress(5, 102)]);
  EXPECT_EQ(Pixel(5, 3), before[LinearAddress(5, 3)]);
}

TEST_F(PictureCopyTest, StripOfTheWholeScreenComesBackWhole) {
  StorePicture(kPictureAt);
  pictures.ShowPicture(kPictureAt);
  const std::vector<uint8_t> before = FrameCopy();
  const uint16_t handle = pictures.SaveStrip(0, 480);
  FillFrame(kBackground);
  pictures.RestoreStrip(0, 390, handle);
  // 390 rows of 640 bytes are 249600 bytes. The block holds all 480 rows, but the range given to
  // RestoreStrip decides how many come back.
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 249600, Frame().Pixels().begin()));
  EXPECT_EQ(Pixel(0, 390), kBackground);
}

TEST_F(PictureCopyTest, FailedStripAllocationRestoresNothing) {
  NumberRows();
  const std::vector<uint8_t> before = FrameCopy();
  memory.FailAllocations(1);
  const uint16_t handle = pictures.SaveStrip(10, 27);
  // The returned handle has no memory behind it, and callers may still pass it to RestoreStrip.
  // The target rows differ from the saved ones, so a stray copy would change the screen.
  EXPECT_EQ(memory.BlockSize(handle), 0U);
  pictures.RestoreStrip(50, 67, handle);
  EXPECT_EQ(CountDifferences(before), 0U);
}

TEST_F(PictureCopyTest, EmptyStripCopiesNothing) {
  NumberRows();
  const std::vector<uint8_t> before = FrameCopy();
  // An empty range still yields a block of one kilobyte, which is why 1024 bytes can be read from
  // it below.
  const uint16_t handle = pictures.SaveStrip(40, 40);
  pictures.RestoreStrip(40, 40, handle);
  const std::vector<uint8_t> block = Block(handle, 0, 1024);
  EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(CountDifferences(before), 0U);
}

// --- sprites ---

class SpriteTest : public PictureCopyTest {
 protected:
  static constexpr uint32_t kSpriteAt = 1000;
};

TEST_F(SpriteTest, BandFrameFillsTheBottomRowsExactly) {
  std::vector<uint8_t> pixels(640 * 90);
  for (uint32_t i = 0; i < pixels.size(); ++i) {
    // The row number plus a step of 40 for every 100 columns, wrapping at 256. The flat stretches
    // of 100 pixels exceed the longest run of 63, so the encoder has to split them.
    pixels[i] = static_cast<uint8_t>(i / 640 + (i % 640) / 100 * 40);
  }
  const std::vector<uint8_t> data = EncodeRuns(pixels);
  // A packed size of 15767 is fetched as 15766 + 2 = 15768 bytes, the most a band frame decodes.
  // Longer data would lose its last rows.
  ASSERT_LE(data.size(), 15767U);
  PutSprite(1, kSpriteAt, data, 640, 89);
  FillFrame(kBackground);
  pictures.DrawPageFrame(1);
  for (uint32_t y = 0; y < kScreenHeight; ++y) {
    for (uint32_t x = 0; x < kScreenWidth; ++x) {
      ASSERT_EQ(Pixel(x, y), y < 390 ? kBackground : pixels[(y - 390) * 640 + x]) << x << "," << y;
    }
  }
}

TEST_F(SpriteTest, TransparentSpriteShowsThePictureThroughColourZero) {
  constexpr uint32_t kSide = 33;
  std::vector<uint8_t> ring(kSide * kSide);
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < kSide; ++x) {
      // Distance from the centre counted along rows and columns. The larger value comes first in
      // each subtraction because the operands are unsigned.
      const uint32_t d = (x > 16 ? x - 16 : 16 - x) + (y > 16 ? y - 16 : 16 - y);
      // The ring's colours run from C5h to D0h. Bytes from C0h up mark runs, so even a single
      // pixel of these colours must be stored as a run of one.
      ring[y * kSide + x] = d > 16 || d < 5 ? uint8_t{0} : static_cast<uint8_t>(0xC0 + d);
    }
  }
  PutSprite(15, kSpriteAt, EncodeRuns(ring, kSide), kSide, kSide - 1);
  NumberRows();
  const std::vector<uint8_t> before = FrameCopy();
  // 65536 is 102 * 640 + 256, so the boundary lies within a sprite row, between columns 255 and
  // 256, and not only between two rows.
  pictures.SetSpritePosition(250, 95);  // across the old bank boundary at row 102
  pictures.DrawSprite(15);
  for (uint32_t y = 0; y < kScreenHeight; ++y) {
    for (uint32_t x = 0; x < kScreenWidth; ++x) {
      const bool inside = x >= 250 && x < 250 + kSide && y >= 95 && y < 95 + kSide;
      const uint8_t value = inside ? ring[(y - 95) * kSide + (x - 250)] : uint8_t{0};
      ASSERT_EQ(Pixel(x, y), value != 0 ? value : before[LinearAddress(x, y)]) << x << "," << y;
    }
  }
}

TEST_F(SpriteTest, BandFrameDrawsColourZero) {
  // Three pixels of colour 0, then one of colour 5: exactly one row of four. The last row is given
  // as an index, so 0 means one row.
  PutSprite(2, kSpriteAt, std::vector<uint8_t>{0xC3, 0x00, 0x05}, 4, 0);
  FillFrame(kBackground);
  pictures.DrawPageFrame(2);
  EXPECT_EQ(Pixel(0, 390), 0);
  EXPECT_EQ(Pixel(2, 390), 0);
  EXPECT_EQ(Pixel(3, 390), 5);
  EXPECT_EQ(Pixel(4, 390), kBackground);
}

TEST_F(SpriteTest, TransparentRunSkipsItsPixels) {
  // One pixel, a run of five in colour 0, then two pixels make up the width of 8. The run must
  // advance the position without writing.
  PutSprite(13, kSpriteAt, std::vector<uint8_t>{0x01, 0xC5, 0x00, 0x02, 0x03}, 8, 0);
  FillFrame(kBackground);
  pictures.SetSpritePosition(100, 200);
  pictures.DrawSprite(13);
  const std::vector<uint8_t> expected{1,           kBackground, kBackground, kBackground,
                                      kBackground, kBackground, 2,           3};
  for (uint32_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(Pixel(100 + i, 200), expected[i]) << i;
  }
}

// A run of six over a row of four: the band frame wraps it into the next
// row; the transparent drawer finishes it on the same line and starts the
// next row two pixels further right.
TEST_F(SpriteTest, RunPassingTheRowEnd) {
  const std::vector<uint8_t> data{0xC6, 0x07, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  // Two rows of four pixels. The band frame is full after 7 six times, 1 and 2; the transparent
  // sprite ends after 1 to 4 on its second row. The bytes left over must not appear in a third
  // row.
  PutSprite(3, kSpriteAt, data, 4, 1);
  FillFrame(kBackground);
  pictures.DrawPageFrame(3);
  const uint8_t B = kBackground;  // NOLINT(readability-identifier-naming): one letter keeps the grid square
  const std::vector<std::vector<uint8_t>> frameRows{
      {7, 7, 7, 7, B, B}, {7, 7, 1, 2, B, B}, {B, B, B, B, B, B}};
  for (uint32_t y = 0; y < frameRows.size(); ++y) {
    for (uint32_t x = 0; x < 6; ++x) {
      EXPECT_EQ(Pixel(x, 390 + y), frameRows[y][x]) << "band " << x << "," << y;
    }
  }

  FillFrame(kBackground);
  pictures.SetSpritePosition(10, 20);
  pictures.DrawSprite(3);
  const std::vector<std::vector<uint8_t>> spriteRows{
      {7, 7, 7, 7, 7, 7, B, B}, {B, B, 1, 2, 3, 4, B, B}, {B, B, B, B, B, B, B, B}};
  for (uint32_t y = 0; y < spriteRows.size(); ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      EXPECT_EQ(Pixel(10 + x, 20 + y), spriteRows[y][x]) << "sprite " << x << "," << y;
    }
  }
}

// The fetch takes packedSize with bit 0 cleared plus 2, and the decoder
// reads no further: a stream of single pixels longer than its packedSize
// shows exactly the fetched count.
TEST_F(SpriteTest, FetchCountDecidesHowMuchIsDecoded) {
  struct Case {
    uint16_t packedSize;
    uint32_t drawn;
  };
  // Longer than the largest fetch below, so the stream itself never runs out first.
  std::vector<uint8_t> stream(11000);
  std::iota(stream.begin(), stream.end(), uint8_t{0});
  for (uint8_t& b : stream) {
    b = static_cast<uint8_t>(b % 0xBF + 1);  // never a run, never transparent
  }
  Store(kSpriteAt, stream);
  // 7 becomes 6 + 2 = 8, 8 becomes 10, and even 0 fetches 2 bytes. 10767 becomes 10768, the
  // largest fetch here, and it still draws without a warning tone.
  for (const Case c : {Case{7, 8}, Case{8, 10}, Case{1, 2}, Case{0, 2}, Case{10767, 10768}}) {
    SCOPED_TRACE(c.packedSize);
    const size_t i = 17;  // sprite 18
    // The fields are set directly because PutSprite would take packedSize from the length of the
    // data.
    sprites.spriteOffset[i] = kSpriteAt;
    sprites.packedSize[i] = c.packedSize;
    sprites.spriteWidth[i] = 640;
    // 101 rows of 640 leave room for far more pixels than are fetched, so the fetch count ends the
    // drawing and not the sprite's height.
    sprites.lastRow[i] = 100;
    FillFrame(0);
    Mark();
    pictures.SetSpritePosition(0, 0);
    pictures.DrawSprite(18);
    EXPECT_EQ(CountDifferences(std::vector<uint8_t>(kScreenBytes, 0)), c.drawn);
    EXPECT_EQ(Pixel((c.drawn - 1) % 640, (c.drawn - 1) / 640), stream[c.drawn - 1]);
    EXPECT_TRUE(Events().empty());
  }
}

TEST_F(SpriteTest, OversizedTransparentSpriteWarnsAndDrawsNothing) {
  // A packed size of 10768 is fetched as 10770 bytes, just past the 10768 that still draw. The
  // sprite is then refused as a whole, with a tone, instead of being cut short.
  std::vector<uint8_t> stream(10768, 0x21);
  PutSprite(14, kSpriteAt, stream, 640, 20);
  FillFrame(kBackground);
  Mark();
  pictures.DrawSprite(14);
  EXPECT_EQ(Events(), std::vector<std::string>{"tone 3000 100"});
  EXPECT_EQ(CountDifferences(std::vector<uint8_t>(kScreenBytes, kBackground)), 0U);
}

TEST_F(SpriteTest, OversizedBandFrameDecodesOnlyItsBuffer) {
  std::vector<uint8_t> stream(20000, 0x21);
  PutSprite(4, kSpriteAt, stream, 640, 89);
  FillFrame(0);
  Mark();
  pictures.DrawPageFrame(4);
  EXPECT_TRUE(Events().empty()) << "no warning for band frames";
  // Each byte 21h is one pixel, so the count of changed pixels equals the count of decoded bytes:
  // 24 full rows and 408 pixels of the next.
  EXPECT_EQ(CountDifferences(std::vector<uint8_t>(kScreenBytes, 0)), 15768U);
}

TEST_F(SpriteTest, FetchAtTheStoreEndDecodesOnlyWhatExists) {
  const uint32_t end = memory.BlockSize(storeHandle);
  // The fourth byte would lie past the end of the block. The three that exist are still drawn,
  // unlike a picture past the end, which draws nothing.
  PutSprite(5, end - 3, std::vector<uint8_t>{0x11, 0x12, 0x13}, 640, 0);  // fetched as 4
  FillFrame(0);
  pictures.DrawPageFrame(5);
  EXPECT_EQ(CountDifferences(std::vector<uint8_t>(kScreenBytes, 0)), 3U);
  EXPECT_EQ(Pixel(2, 390), 0x13);
}

// Damaged sprite data of every kind ends, draws only inside the screen and
// reads only what was fetched (the address sanitizer watches the rest).
TEST_F(SpriteTest, DamagedSpritesEndWithinTheirData) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    uint16_t width;
    uint16_t lastRow;
    bool drawsNothing;
  };
  // Only the cases marked as drawing nothing have an exact screen to compare. For the others, the
  // test is that both drawers return and stay within bounds.
  const std::vector<Case> cases{
      {"StreamEndsEarly", {0x01, 0x02, 0x03}, 640, 89, false},
      {"RunCutOff", {0x01, 0xC5}, 640, 89, false},
      // odd, so that the byte fetched past the data (0) ends an empty run too
      {"AllEmptyRuns", std::vector<uint8_t>(9999, 0xC0), 640, 89, true},
      {"WidthZero", std::vector<uint8_t>(10000, 0x21), 0, 89, true},
      {"WiderThanTheScreen", std::vector<uint8_t>(10000, 0xFF), 5000, 89, false},
      {"HugeLastRow", std::vector<uint8_t>(10000, 0x21), 1, 65535, false},
      {"NarrowLongRuns", std::vector<uint8_t>(10000, 0xFF), 1, 65535, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutSprite(6, kSpriteAt, c.data, c.width, c.lastRow);
    for (const bool band : {true, false}) {
      FillFrame(kBackground);
      if (band) {
        pictures.DrawPageFrame(6);
      } else {
        // Only 40 columns and 10 rows remain to the right of and below this position, so large
        // sprites run over both edges.
        pictures.SetSpritePosition(600, 470);
        pictures.DrawSprite(6);
      }
      if (c.drawsNothing) {
        EXPECT_EQ(CountDifferences(std::vector<uint8_t>(kScreenBytes, kBackground)), 0U) << band;
      }
    }
  }
}

TEST_F(SpriteTest, SpriteNumbersOutsideTheBankDrawNothing) {
  FillFrame(kBackground);
  // Numbers start at 1, so 0 would become index -1; 21 and 255 lie past the last sprite.
  for (const uint8_t n : {uint8_t{0}, uint8_t{21}, uint8_t{255}}) {
    pictures.DrawPageFrame(n);
    pictures.DrawSprite(n);
  }
  EXPECT_EQ(CountDifferences(std::vector<uint8_t>(kScreenBytes, kBackground)), 0U);
}

TEST_F(SpriteTest, SpriteOffsetPastTheStoreDrawsNothing) {
  // The end of this fetch does not fit in 32 bits: FFFFFFF0h + 102 wraps to 86, which would look
  // like a place inside the block. The fields are set directly because PutSprite would also try to
  // store data at that offset.
  sprites.spriteOffset[6] = 0xFFFFFFF0U;
  sprites.packedSize[6] = 100;
  sprites.spriteWidth[6] = 10;
  sprites.lastRow[6] = 9;
  FillFrame(kBackground);
  pictures.DrawPageFrame(7);
  pictures.DrawSprite(7);
  EXPECT_EQ(CountDifferences(std::vector<uint8_t>(kScreenBytes, kBackground)), 0U);
}

}  // namespace
}  // namespace dovrel::graphics::testing
