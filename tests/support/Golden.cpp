/*
 * Turns a palette-indexed screen into RGB and compares it with a stored PNG, reporting through
 * GoogleTest instead of returning a result. The rendering step is shared by the comparison and by
 * both kinds of image written on failure, so a candidate and an actual image hold exactly the
 * pixels that were or will be compared. The codec calls return an error text that is empty on
 * success, and the comparison collects its own verdict the same way: an empty failure string means
 * a match.
 */
#include "support/Golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "codec/Png.h"

namespace dovrel::testing {

namespace {

std::string Rgb(const uint8_t* p) {
  std::ostringstream out;
  out << "(" << int{p[0]} << ", " << int{p[1]} << ", " << int{p[2]} << ")";
  return out.str();
}

}  // namespace

std::vector<uint8_t> RenderThroughDac(std::span<const uint8_t, 307200> frame,
                                      std::span<const uint8_t, 768> dac) {
  std::vector<uint8_t> rgb(frame.size() * 3);
  for (size_t i = 0; i < frame.size(); ++i) {
    for (size_t k = 0; k < 3; ++k) {
      // Clamps before scaling, because 64 would scale to 259 and wrap to 3 in a byte. Within the
      // range, 63 gives 255 and 32 gives 130. The largest index, 255 * 3 + 2 = 767, is the last
      // DAC byte.
      const uint32_t v = std::min<uint32_t>(dac[size_t{frame[i]} * 3 + k], 63);
      rgb[i * 3 + k] = static_cast<uint8_t>((v * 255 + 31) / 63);
    }
  }
  return rgb;
}

void ExpectMatchesGolden(const std::string& name, std::span<const uint8_t, 307200> frame,
                         std::span<const uint8_t, 768> dac) {
  const std::filesystem::path dir = DOVREL_GOLDEN_DIR;
  const std::filesystem::path reference = dir / (name + ".png");
  const std::filesystem::path actual = dir / (name + "-ACTUAL.png");
  const std::vector<uint8_t> rgb = RenderThroughDac(frame, dac);

  if (!std::filesystem::exists(reference)) {
    const std::string error = codec::WritePngRgb(reference.string(), kGoldenWidth, kGoldenHeight, rgb);
    ADD_FAILURE() << (error.empty() ? "no reference for golden image '" + name + "': wrote candidate " +
                                          reference.string() + ", check it and commit it"
                                    : "no reference for golden image '" + name +
                                          "', and the candidate could not be written: " + error);
    // The candidate now stands at the reference path, so the next run compares against it instead
    // of failing here.
    return;
  }

  const codec::RgbaResult decoded = codec::ReadPngRgba(reference.string());
  std::string failure;
  if (!decoded.error.empty()) {
    // The size must match before the loop below, which reads the decoded pixels by the screen's
    // own index.
    failure = "cannot read the reference: " + decoded.error;
  } else if (decoded.image.width != kGoldenWidth || decoded.image.height != kGoldenHeight) {
    failure = "the reference is " + std::to_string(decoded.image.width) + " x " +
              std::to_string(decoded.image.height) + ", the screen 640 x 480";
  } else {
    size_t differing = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
      const uint8_t* want = decoded.image.rgba.data() + i * 4;
      const uint8_t* got = rgb.data() + i * 3;
      // The reference pixel must also be opaque; the right colour with another alpha counts as
      // different.
      if (want[0] == got[0] && want[1] == got[1] && want[2] == got[2] && want[3] == 255) {
        continue;
      }
      // Describes the first mismatch and just counts the rest. Index 1285 is reported as (5, 2),
      // since 1285 = 2 * 640 + 5.
      if (differing++ == 0) {
        std::ostringstream out;
        out << "first differing pixel (" << i % kGoldenWidth << ", " << i / kGoldenWidth << "): expected "
            << Rgb(want) << ", actual " << Rgb(got) << " (palette index " << int{frame[i]} << ")";
        failure = out.str();
      }
    }
    if (differing > 0) {
      failure += "; " + std::to_string(differing) + " pixels differ";
    }
  }
  if (failure.empty()) {
    std::error_code ignored;
    std::filesystem::remove(actual, ignored);  // a stale one from an earlier failure would mislead
    return;
  }
  const std::string error = codec::WritePngRgb(actual.string(), kGoldenWidth, kGoldenHeight, rgb);
  ADD_FAILURE() << "golden image '" << name << "' does not match " << reference.string() << ": " << failure
                << (error.empty() ? "; wrote " + actual.string()
                                  : "; could not write the actual image: " + error);
}

}  // namespace dovrel::testing
