/*
 * Palette entries become luminances and a rectangle of pixels becomes colour counts, and
 * VisibleShare joins the two by weighing each colour's contrast with its count. The pixels are
 * thus read once, and several colours can be tried on one histogram.
 */
#include "Contrast.h"

#include <algorithm>
#include <cmath>

#include "Images.h"
#include "format/ScreenLayout.h"

namespace dovrel::tool {
namespace {

double Linear(uint8_t dac) {
  const double c = DacToPng(dac) / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double Luminance(std::span<const uint8_t, 768> palette, uint8_t index) {
  const size_t at = size_t{index} * 3;
  return 0.2126 * Linear(palette[at]) + 0.7152 * Linear(palette[at + 1]) + 0.0722 * Linear(palette[at + 2]);
}

double ContrastRatio(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

ColourHistogram HistogramOf(std::span<const uint8_t> pixels, int left, int top, int right, int bottom) {
  ColourHistogram histogram{};
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const size_t at = static_cast<size_t>(y) * format::kScreenWidth + static_cast<size_t>(x);
      // Pixels past the end of a short picture are left uncounted.
      if (at < pixels.size()) {
        ++histogram[pixels[at]];
      }
    }
  }
  return histogram;
}

double VisibleShare(std::span<const uint8_t, 768> palette, const ColourHistogram& histogram, uint8_t colour) {
  const double ink = Luminance(palette, colour);
  uint64_t total = 0;
  uint64_t visible = 0;
  for (size_t c = 0; c < histogram.size(); ++c) {
    total += histogram[c];
    // For white ink (luminance 1.0) a colour passes up to luminance 0.475, as 1.05 / 0.525 = 2.
    if (ContrastRatio(ink, Luminance(palette, static_cast<uint8_t>(c))) >= kMinContrast) {
      visible += histogram[c];
    }
  }
  // An empty part hides nothing, so it counts as fully visible.
  return total == 0 ? 1.0 : static_cast<double>(visible) / static_cast<double>(total);
}

}  // namespace dovrel::tool
