// Where the screens draw the transparent sprites, in literal numbers: the
// toolkit's placement check and the export take the spots from the layout,
// so a spot that moves or a sprite that lands on another's spot shows here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "format/ScreenLayout.h"

namespace dovrel::format {
namespace {

struct SpotCase {
  std::string name;
  uint8_t sprite;
  uint16_t x;
  uint16_t y;
};

class SpriteSpots : public ::testing::TestWithParam<SpotCase> {};

TEST_P(SpriteSpots, EachTransparentSpriteAtTheSpotTheScreensDrawItAt) {
  const SpotCase& c = GetParam();
  const auto* spot = std::find_if(kSpriteSpots.begin(), kSpriteSpots.end(),
                                  [&c](const SpriteSpot& s) { return s.sprite == c.sprite; });
  ASSERT_NE(spot, kSpriteSpots.end()) << "sprite " << int{c.sprite} << " has no spot";
  EXPECT_EQ(spot->x, c.x);
  EXPECT_EQ(spot->y, c.y);
  // Listed in sprite order, one each: the toolkit finds sprite s at s - 13.
  EXPECT_EQ(spot - kSpriteSpots.begin(), c.sprite - 13);
}

INSTANTIATE_TEST_SUITE_P(Sprites, SpriteSpots,
                         ::testing::Values(SpotCase{"ReaderHighlight13", 13, 213, 118},
                                           SpotCase{"ArticlesHighlight14", 14, 232, 159},
                                           SpotCase{"ReviewsHighlight15", 15, 243, 202},
                                           SpotCase{"GalleryHighlight16", 16, 260, 249},
                                           SpotCase{"ExitHighlight17", 17, 293, 292},
                                           SpotCase{"CounterBox18", 18, 230, 445}),
                         [](const ::testing::TestParamInfo<SpotCase>& test) { return test.param.name; });

TEST(ScreenGeometry, TheBandFillsTheFrameBelowRow390) {
  EXPECT_EQ(kScreenWidth, 640);
  EXPECT_EQ(kScreenHeight, 480);
  EXPECT_EQ(kScreenPixels, 307200U);
  EXPECT_EQ(kBandTopRow, 390);
  EXPECT_EQ(kBandTopRow + kBandRows, kScreenHeight);
  EXPECT_EQ(kSpriteSpots.size(), 6U);
}

}  // namespace
}  // namespace dovrel::format
