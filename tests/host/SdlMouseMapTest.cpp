// The SDL host's pointer: where the picture sits in the window for each
// scaling, and window points to frame pixels and back.

#include <gtest/gtest.h>

#include <vector>

#include "host/sdl/MouseMap.h"
#include "host/sdl/Viewport.h"

// Found by argument lookup, so failures print the values.
namespace dovrel::host::machine {
// Checks pointer and picture geometry as pure arithmetic, with no window open. ComputeViewport
// places the 640 x 480 frame in the output, and its rectangle is what WindowToFrame and
// FrameToWindow need to convert between window points and frame pixels. Window and output sizes
// are passed separately because they differ on HiDPI displays. The first two tests compare with
// fixed numbers, and the last chains all three functions to show that a round trip returns to its
// starting pixel.
static std::ostream& operator<<(std::ostream& out, const FramePoint& p) {
  return out << "(" << p.x << ", " << p.y << ")";
}
}  // namespace dovrel::host::machine

namespace dovrel::host::sdl {

static std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "(" << r.x << ", " << r.y << ", " << r.w << " x " << r.h << ")";
}

namespace {

TEST(SdlViewport, EachScalingPlacesThePicture) {
  struct Case {
    const char* what;
    Size output;
    Size window;
    ScaleMode mode;
    int factor;
    Rect expected;
  };
  // Integer scaling on 1920 x 1080 takes the smaller of 1920 / 640 = 3 and 1080 / 480 = 2, so the
  // picture is 1280 x 960 with margins of 320 and 60. An odd remainder rounds down: (1301 - 1280)
  // / 2 gives 10. A fixed factor counts window points, so 2 on a display with two output pixels
  // per point fills 2560 x 1920. It is not reduced to fit, hence the negative origin (1000 - 1280)
  // / 2 = -140.
  const Case cases[] = {
      {"integer, exact", {640, 480}, {640, 480}, ScaleMode::kInteger, 0, {0, 0, 640, 480}},
      {"integer, letterboxed", {1920, 1080}, {1920, 1080}, ScaleMode::kInteger, 0, {320, 60, 1280, 960}},
      {"integer, odd margins", {1301, 981}, {1301, 981}, ScaleMode::kInteger, 0, {10, 10, 1280, 960}},
      {"integer, too small: fit", {639, 480}, {639, 480}, ScaleMode::kInteger, 0, {0, 0, 639, 479}},
      {"integer, HiDPI", {1280, 960}, {640, 480}, ScaleMode::kInteger, 0, {0, 0, 1280, 960}},
      {"fit, wide", {1920, 1080}, {1920, 1080}, ScaleMode::kFit, 0, {240, 0, 1440, 1080}},
      {"fit, tall", {1000, 1000}, {1000, 1000}, ScaleMode::kFit, 0, {0, 125, 1000, 750}},
      {"fit, smaller", {320, 240}, {320, 240}, ScaleMode::kFit, 0, {0, 0, 320, 240}},
      {"fixed 2, exact", {1280, 960}, {1280, 960}, ScaleMode::kFixed, 2, {0, 0, 1280, 960}},
      {"fixed 3, margins", {2000, 1500}, {2000, 1500}, ScaleMode::kFixed, 3, {40, 30, 1920, 1440}},
      {"fixed 2, cropped", {1000, 800}, {1000, 800}, ScaleMode::kFixed, 2, {-140, -80, 1280, 960}},
      {"fixed 2, HiDPI", {2560, 1920}, {1280, 960}, ScaleMode::kFixed, 2, {0, 0, 2560, 1920}},
      {"no output yet", {0, 0}, {0, 0}, ScaleMode::kInteger, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComputeViewport(c.output, c.window, c.mode, c.factor), c.expected) << c.what;
  }
}

TEST(SdlMouseMap, WindowPointsLandOnFramePixels) {
  const Size fullHd{1920, 1080};
  const Rect doubled{320, 60, 1280, 960};  // integer 2× letterboxed
  const Size square{1000, 1000};
  const Rect fitted{0, 125, 1000, 750};  // fit, 1.5625×
  const Size hidpiWindow{640, 480};
  const Size hidpiOutput{1280, 960};
  const Rect hidpi{0, 0, 1280, 960};
  struct Case {
    const char* what;
    int x;
    int y;
    Size window;
    Size output;
    Rect viewport;
    FramePoint expected;
  };
  // The division must round down, not towards zero: x 319 is (319 - 320) / 2 = -0.5 and has to
  // give -1, or the margin's last point would count as pixel 0. Results are not clamped, so x 0
  // gives -160. On HiDPI the point is first scaled to the output: 10 becomes 20, then 20 / 2 gives
  // 10 again.
  const Case cases[] = {
      {"top left of the picture", 320, 60, fullHd, fullHd, doubled, {0, 0}},
      {"same frame pixel", 321, 61, fullHd, fullHd, doubled, {0, 0}},
      {"next frame pixel", 322, 62, fullHd, fullHd, doubled, {1, 1}},
      {"bottom right", 1599, 1019, fullHd, fullHd, doubled, {639, 479}},
      {"just before the picture", 319, 59, fullHd, fullHd, doubled, {-1, -1}},
      {"just past the picture", 1600, 1020, fullHd, fullHd, doubled, {640, 480}},
      {"far in the left margin", 0, 540, fullHd, fullHd, doubled, {-160, 240}},
      {"fit: top left", 0, 125, square, square, fitted, {0, 0}},
      {"fit: bottom right", 999, 874, square, square, fitted, {639, 479}},
      {"fit: centre", 500, 500, square, square, fitted, {320, 240}},
      {"fit: above the picture", 0, 124, square, square, fitted, {0, -1}},
      {"HiDPI: points are frame pixels", 10, 20, hidpiWindow, hidpiOutput, hidpi, {10, 20}},
      {"HiDPI: last point", 639, 479, hidpiWindow, hidpiOutput, hidpi, {639, 479}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowToFrame(c.x, c.y, c.window, c.output, c.viewport), c.expected) << c.what;
  }
}

TEST(SdlMouseMap, WarpTargetsMapBackToTheirPixel) {
  struct Case {
    const char* what;
    Size window;
    Size output;
    ScaleMode mode;
    int factor;
  };
  // Each row has at least one window point per frame pixel, without which two pixels would have to
  // share a point and no round trip could work. The tightest of the scaled rows is 800 points for
  // 640 pixels, 1.25 each.
  const Case cases[] = {
      {"integer 1×", {640, 480}, {640, 480}, ScaleMode::kInteger, 0},
      {"integer 2× letterboxed", {1920, 1080}, {1920, 1080}, ScaleMode::kInteger, 0},
      {"fit 1.5625×", {1000, 1000}, {1000, 1000}, ScaleMode::kFit, 0},
      {"fit 1.7×, odd size", {1091, 817}, {1091, 817}, ScaleMode::kFit, 0},
      {"fit on HiDPI 1.5", {800, 600}, {1200, 900}, ScaleMode::kFit, 0},
      {"fixed 3", {1920, 1440}, {1920, 1440}, ScaleMode::kFixed, 3},
      {"fixed 2 on HiDPI 2", {1280, 960}, {2560, 1920}, ScaleMode::kFixed, 2},
  };
  for (const Case& c : cases) {
    const Rect viewport = ComputeViewport(c.output, c.window, c.mode, c.factor);
    // The axes are independent, so one sweep along each covers every pixel.
    for (int x = 0; x < 640; ++x) {
      // The point must fall inside the pixel's span, not merely near its left edge. At 1.5625,
      // pixel 1 covers 1.5625 to 3.125, so points 2 and 3 are good, while rounding down to 1 would
      // map back to pixel 0.
      const FramePoint point = FrameToWindow({x, 0}, c.window, c.output, viewport);
      ASSERT_EQ(WindowToFrame(point.x, point.y, c.window, c.output, viewport).x, x) << c.what << " x " << x;
    }
    for (int y = 0; y < 480; ++y) {
      const FramePoint point = FrameToWindow({0, y}, c.window, c.output, viewport);
      ASSERT_EQ(WindowToFrame(point.x, point.y, c.window, c.output, viewport).y, y) << c.what << " y " << y;
    }
  }
}

}  // namespace
}  // namespace dovrel::host::sdl
