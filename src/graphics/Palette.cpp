#include "graphics/Palette.h"

#include <algorithm>

namespace dovrel::graphics {

namespace {

constexpr uint32_t kStepPauseMs = 2;

// value × num ÷ den, truncating. A careless caller's den 0 is taken as 1 and
// num above den as den, so nothing divides by zero or brightens past the
// source value.
uint8_t Scale(uint32_t value, uint32_t num, uint32_t den) {
  den = std::max(den, uint32_t{1});
  return static_cast<uint8_t>(value * std::min(num, den) / den);
}

// Calls fn(byteIndex) for the three bytes of 194, then of 208..223.
template <typename Fn>
void ForTextColourBytes(Fn fn) {
  const auto entry = [&fn](uint32_t index) {
    for (uint32_t component = 0; component < 3; ++component) {
      fn(index * 3 + component);
    }
  };
  entry(format::kTextInk);
  for (uint32_t index = format::kTextCompanionFirst; index <= format::kTextCompanionLast; ++index) {
    entry(index);
  }
}

}  // namespace

void PaletteControl::UploadPalette() {
  host_.LoadDac(screenPalette_);
}

void PaletteControl::BlackOutPalette() {
  const Palette black{};
  host_.LoadDac(black);
}

void PaletteControl::WaitRetrace() {
  host_.WaitRetrace();
}

void PaletteControl::FadeOut() {
  for (uint32_t step = 1; step <= 5; ++step) {
    for (uint8_t& value : screenPalette_) {
      value = Scale(value, 6 - step, 6);
    }
    WaitRetrace();
    UploadPalette();
    host_.Delay(kStepPauseMs);
  }
}

void PaletteControl::FadeIn() {
  const Palette backup = screenPalette_;
  for (uint32_t k = 5; k <= 10; ++k) {
    for (size_t i = 0; i < screenPalette_.size(); ++i) {
      screenPalette_[i] = Scale(backup[i], k, 10);
    }
    WaitRetrace();
    UploadPalette();
    host_.Delay(kStepPauseMs);
  }
}

void PaletteControl::ScaleColour(uint8_t index, uint8_t num, uint8_t den) {
  for (uint32_t component = 0; component < 3; ++component) {
    const size_t at = size_t{index} * 3 + component;
    screenPalette_[at] = Scale(referencePalette_[at], num, den);
  }
  WaitRetrace();
  UploadPalette();
}

void PaletteControl::DimTextColours(uint8_t num, uint8_t den) {
  // num above den would make the factor negative: it dims to black instead.
  const uint32_t keep = den > num ? uint32_t{den} - num : 0;
  ForTextColourBytes([&](uint32_t at) { screenPalette_[at] = Scale(screenPalette_[at], keep, den); });
  WaitRetrace();
  UploadPalette();
}

void PaletteControl::ScaleTextColours(uint8_t num, uint8_t den) {
  ForTextColourBytes([&](uint32_t at) { screenPalette_[at] = Scale(referencePalette_[at], num, den); });
  WaitRetrace();
  UploadPalette();
}

}  // namespace dovrel::graphics
