#pragma once
// How well a colour stands out against a picture. The measure is the
// contrast ratio of relative luminances, (lighter + 0.05) / (darker + 0.05),
// as WCAG defines it for sRGB colours (1 for equal colours, 21 for black on
// white), with 6-bit DAC values shown as the PNG files show them. A colour
// counts as visible against a part of a picture when its ratio to at least
// half of that part's pixels is 2 or more.

#include <array>
#include <cstdint>
#include <span>

namespace dovrel::tool {

inline constexpr double kMinContrast = 2.0;
inline constexpr double kMinVisibleShare = 0.5;

// Relative luminance (0..1) of palette entry `index` of a 6-bit palette.
double Luminance(std::span<const uint8_t, 768> palette, uint8_t index);
double ContrastRatio(double a, double b);

// How many pixels of each colour a part of a picture holds.
using ColourHistogram = std::array<uint32_t, 256>;

// Pixels of a 640-wide picture in columns left..right−1, rows top..bottom−1.
ColourHistogram HistogramOf(std::span<const uint8_t> pixels, int left, int top, int right, int bottom);

// The share (0..1) of the histogram's pixels against which `colour` reaches kMinContrast.
double VisibleShare(std::span<const uint8_t, 768> palette, const ColourHistogram& histogram, uint8_t colour);

}  // namespace dovrel::tool
