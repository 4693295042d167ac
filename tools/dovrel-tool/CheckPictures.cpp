// Pictures: their size, their 6-bit palettes, and whether the text and
// pointer colours can be seen on them.

#include <cmath>
#include <string>
#include <vector>

#include "Checks.h"
#include "Contrast.h"
#include "authoring/IssueEntries.h"
#include "format/ScreenLayout.h"

namespace dovrel::tool {
namespace {

// Joins numbers as a sentence would: 208, 210 and 211 become "208, 210 and 211", a single number
// stands alone, and an empty list gives an empty string.
std::string ColourList(const std::vector<int>& colours) {
  std::string text;
  for (size_t i = 0; i < colours.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == colours.size() ? " and " : ", ") + std::to_string(colours[i]);
  }
  return text;
}

// The share is a fraction of 1, rounded to the nearest whole percent: 0.126 becomes "13%".
std::string Percent(double share) {
  return std::to_string(std::lround(share * 100.0)) + "%";
}

void CheckTextColours(std::span<const uint8_t, 768> palette, std::span<const uint8_t> pixels,
                      Report& report) {
  const Place here = Place::Picture(1);
  // Where the reader, contents and viewer screens put their text: above the band.
  const ColourHistogram text = HistogramOf(pixels, format::kTextAreaLeft, format::kTextAreaTop,
                                           format::kTextAreaRight, format::kTextAreaBottom);
  // Failing colours are gathered so that they share one warning. Only a failing share lowers
  // worst, so its starting 1.0 is never printed: the message is written only when hidden has an
  // entry.
  std::vector<int> hidden;
  double worst = 1.0;
  for (int colour = 208; colour <= 223; ++colour) {
    const double share = VisibleShare(palette, text, static_cast<uint8_t>(colour));
    if (share < kMinVisibleShare) {
      hidden.push_back(colour);
      worst = std::min(worst, share);
    }
  }
  if (const double share = VisibleShare(palette, text, format::kTextInk); share < kMinVisibleShare) {
    report.Warning(here, "the text ink, colour 194, stands out (contrast 2:1 or more) against only " +
                             Percent(share) +
                             " of the text area (rows 102 to 389): the text is hard to read");
  }
  if (!hidden.empty()) {
    report.Warning(here, "text colour" + std::string{hidden.size() > 1 ? "s " : " "} + ColourList(hidden) +
                             " stand" + (hidden.size() > 1 ? "" : "s") + " out against as little as " +
                             Percent(worst) + " of the text area (rows 102 to 389)");
  }
  // Both colours of the bar come from the palette, so this test does not depend on the picture's
  // pixels or the histogram.
  const double bar =
      ContrastRatio(Luminance(palette, format::kBarInk), Luminance(palette, format::kBarPaper));
  if (bar < kMinContrast) {
    // to_string writes six decimals and the cut keeps two without rounding, so 1.999 is shown as
    // 1.99 and not as 2.00, which would look like a pass at a 2:1 limit.
    report.Warning(here, "the highlight bar's ink 1 on paper 193 has a contrast of only " +
                             std::to_string(bar).substr(0, 4) + ":1: a highlighted line is hard to read");
  }
}

void CheckCursorColours(int number, std::span<const uint8_t, 768> palette, std::span<const uint8_t> pixels,
                        Report& report) {
  const ColourHistogram whole = HistogramOf(pixels, 0, 0, format::kScreenWidth, format::kScreenHeight);
  const double outline = VisibleShare(palette, whole, format::kCursorOutline);
  const double fill = VisibleShare(palette, whole, format::kCursorFill);
  // One visible colour is enough to find the pointer, so the better of the two shares is tested
  // and reported.
  if (std::max(outline, fill) < kMinVisibleShare) {
    report.Warning(Place::Picture(number),
                   "the pointer's colours 241 (outline) and 255 (fill) stand out against only " +
                       Percent(std::max(outline, fill)) + " of the picture: the pointer is hard to see");
  }
}

}  // namespace

void CheckPictures(const DataImage& image, Report& report) {
  for (const EntryImage& entry : image.entries) {
    if (entry.id.kind != authoring::EntryKind::kPicture || !entry.Ok()) {
      continue;
    }
    const Place here = Place::Picture(entry.id.number);
    const std::vector<uint8_t>& bytes = entry.exploded;
    // This test must come before the spans below, which take 768 palette bytes and 640 x 480 =
    // 307200 pixels, together 307968, without checking that the vector holds them.
    if (bytes.size() < authoring::kPictureEntrySize) {
      report.Error(here, "holds " + std::to_string(bytes.size()) +
                             " bytes; a picture is 307968 (palette and " +
                             "640 x 480 pixels), so the viewer would show the bytes that follow it");
      continue;
    }
    if (bytes.size() > authoring::kPictureEntrySize) {
      report.Warning(here, std::to_string(bytes.size() - authoring::kPictureEntrySize) +
                               " bytes after the picture's 307968 are never shown");
    }
    const std::span<const uint8_t, 768> palette{bytes.data(), 768};
    int above = 0;
    // Counts palette bytes, not colours: one colour has three of them and can add up to 3.
    for (const uint8_t v : palette) {
      above += v > 63 ? 1 : 0;
    }
    if (above > 0) {
      report.Warning(here, std::to_string(above) + " palette values above 63: the DAC takes 6-bit values");
    }
    const std::span<const uint8_t> pixels{bytes.data() + 768, authoring::kPicturePixels};
    // Only picture 1 is tested for text and bar colours, while the pointer is tested on pictures 1
    // and 2; other pictures get just the size and palette tests.
    if (entry.id.number == 1) {
      CheckTextColours(palette, pixels, report);
    }
    if (entry.id.number == 1 || entry.id.number == 2) {
      CheckCursorColours(entry.id.number, palette, pixels, report);
    }
  }
}

}  // namespace dovrel::tool
