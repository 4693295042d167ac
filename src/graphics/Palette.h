#pragma once
// The palette and its fades. Pictures never change pixels to change
// brightness: every visible change rewrites all 256 DAC registers at once,
// right after the start of a vertical retrace.
//
// All arithmetic is on whole numbers: a 6-bit intensity is multiplied by
// num first and then divided by den, truncating; the three components of an
// entry are computed alike and independently. Callers pass 0 <= num <= den
// and den > 0; otherwise den 0 is taken as 1 and num above den as den, so
// nothing divides by zero or brightens past its source.

#include <array>
#include <cstdint>

#include "format/ScreenLayout.h"
#include "host/Host.h"

namespace dovrel::graphics {

// 256 × (red, green, blue), 6-bit intensities; entry i at bytes 3i..3i+2.
using Palette = std::array<uint8_t, 768>;

// The text ink (194) and its sixteen companions (208..223).
[[nodiscard]] constexpr bool InTextColourGroup(uint32_t index) {
  return index == format::kTextInk ||
         (index >= format::kTextCompanionFirst && index <= format::kTextCompanionLast);
}

class PaletteControl {
 public:
  explicit PaletteControl(host::Host& host) : host_(host) {}

  // The working palette: pictures load it, fades and effects change it,
  // UploadPalette shows it. All zero at start.
  [[nodiscard]] Palette& ScreenPalette() { return screenPalette_; }
  [[nodiscard]] const Palette& ScreenPalette() const { return screenPalette_; }
  // The full-brightness copy the screens take before a series of
  // text-colour effects; ScaleColour and ScaleTextColours compute from it.
  [[nodiscard]] Palette& ReferencePalette() { return referencePalette_; }
  [[nodiscard]] const Palette& ReferencePalette() const { return referencePalette_; }
  // ReferencePalette = ScreenPalette: what a series of effects starts from.
  void TakeReferencePalette() { referencePalette_ = screenPalette_; }

  // Loads DAC registers 0..255 from ScreenPalette.
  void UploadPalette();
  // Loads an all-black DAC; ScreenPalette is not changed.
  void BlackOutPalette();
  // Returns at the start of the next vertical retrace.
  void WaitRetrace();

  // Five steps, value × (6 − s) ÷ 6 compounding, each: retrace, upload,
  // 2 ms. ScreenPalette ends all zero.
  void FadeOut();
  // Six steps k = 5..10 of backup × k ÷ 10, each: retrace, upload, 2 ms.
  // ScreenPalette ends as it began.
  void FadeIn();

  // ScreenPalette[index] = ReferencePalette[index] × num ÷ den; retrace, upload.
  void ScaleColour(uint8_t index, uint8_t num, uint8_t den);
  // Each text-colour entry of ScreenPalette = itself × (den − num) ÷ den
  // (calls compound); retrace, upload.
  void DimTextColours(uint8_t num, uint8_t den);
  // Each text-colour entry of ScreenPalette = ReferencePalette × num ÷ den;
  // retrace, upload.
  void ScaleTextColours(uint8_t num, uint8_t den);

 private:
  host::Host& host_;
  Palette screenPalette_{};
  Palette referencePalette_{};
};

}  // namespace dovrel::graphics
