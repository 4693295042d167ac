// The icon the build draws: one PNG per size of the icon theme, each of its
// size, see-through around the disk and solid on it, and all of them the
// same picture; the SVG beside them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "codec/Png.h"

namespace dovrel::testing {
namespace {

std::filesystem::path IconDir() {
  return std::filesystem::path(DOVREL_BUILD_DIR) / "icons";
}

struct Pixel {
  int r, g, b, a;
};

Pixel At(const codec::RgbaImage& image, float fx, float fy) {
  const auto x = static_cast<size_t>(fx * static_cast<float>(image.width));
  const auto y = static_cast<size_t>(fy * static_cast<float>(image.height));
  const uint8_t* p = &image.rgba[(y * static_cast<size_t>(image.width) + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

class Icon : public ::testing::TestWithParam<int> {};

TEST_P(Icon, IsItsSizeClearAroundAndSolidOnTheDisk) {
  const int size = GetParam();
  const std::string name = std::to_string(size) + "x" + std::to_string(size);
  const codec::RgbaResult read = codec::ReadPngRgba((IconDir() / name / "apps" / "dovrel.png").string());
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(read.image.width, size);
  EXPECT_EQ(read.image.height, size);
  // The top left corner pixel: at most a sliver of the disk's rounded
  // corner (at 16 pixels one pixel spans 32 of the drawing); the top right,
  // where the disk's corner is cut, no more than the shadow's faint edge.
  EXPECT_LT(At(read.image, 0, 0).a, 64);
  EXPECT_LT(At(read.image, 0.999F, 0).a, 8);
  // The label's middle: opaque, and light (the cream paper, not black).
  const Pixel label = At(read.image, 0.47F, 0.72F);
  EXPECT_EQ(label.a, 255);
  EXPECT_GT(label.r + label.g + label.b, 3 * 180);
  // The body, left of the shutter: opaque and a dark blue.
  const Pixel body = At(read.image, 0.2F, 0.3F);
  EXPECT_EQ(body.a, 255);
  EXPECT_GT(body.b, body.r);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Icon, ::testing::Values(16, 22, 24, 32, 48, 64, 128, 256),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "px" + std::to_string(param.param);
                         });

TEST(Icon, ScalableIsAnSvgDocument) {
  std::ifstream in(IconDir() / "scalable" / "apps" / "dovrel.svg");
  const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
  EXPECT_TRUE(svg.ends_with("</svg>\n"));
}

}  // namespace
}  // namespace dovrel::testing
