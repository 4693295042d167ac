#pragma once
// From true colour to the viewer's 256 palette entries. Some entries are
// fixed by the magazine's screens (the text ink and its companions, the
// highlight bar, the mouse cursor, colour 0); the art gets the others. The
// free entries are chosen by median cut over every image that will be drawn
// with the palette (the picture and the sprites shown over it), and pixels
// are mapped with an ordered dither tied to screen positions, so that a
// sprite pixel and the picture pixel it stands for get the same index.

#include <array>
#include <cstdint>
#include <vector>

#include "Raster.h"

namespace dovrel::demo::art {

// A palette of 6-bit DAC values, 256 × (red, green, blue).
using DacPalette = std::array<uint8_t, 768>;

struct FixedColour {
  int index;
  uint32_t rgb;  // 0xRRGGBB, rounded to the DAC's 6 bits
};

// One image to be drawn with the palette: a canvas the size of the screen
// and the part of it that ends up on the screen.
struct QuantiseSource {
  const Canvas* canvas;
  Box box;
  bool sprite;  // sprite pixels get the low indices (shorter sprite codes)
};

class Quantiser {
 public:
  // Builds the palette: `fixed` entries as given (and never produced by
  // Map), the rest from the sources. Pixels inside `plain` are not
  // dithered (areas that must code into long sprite runs).
  Quantiser(const std::vector<QuantiseSource>& sources, const std::vector<FixedColour>& fixed,
            std::vector<Box> plain = {});

  [[nodiscard]] const DacPalette& Palette() const { return palette_; }
  // The palette index for the canvas pixel at screen position (x, y).
  [[nodiscard]] uint8_t Map(const Canvas& canvas, int x, int y) const;
  // The whole canvas, row by row.
  [[nodiscard]] std::vector<uint8_t> MapAll(const Canvas& canvas) const;

 private:
  [[nodiscard]] int Nearest6(int r, int g, int b, const std::vector<int>& candidates) const;
  [[nodiscard]] int LookUp(int r, int g, int b) const;
  [[nodiscard]] uint8_t MapTo(const Canvas& canvas, int x, int y) const;

  DacPalette palette_{};
  std::array<bool, 256> fixed_{};
  std::vector<int> free_;  // the indices the art may use
  std::vector<Box> plain_;
  mutable std::vector<int16_t> lookUp_;  // 64³ cache of the nearest free index, -1 unknown
};

// An 8-bit PNG colour for a DAC value: the toolkit reads it back exactly.
uint8_t DacToPng(uint8_t v);
std::array<uint8_t, 768> PngPaletteOf(const DacPalette& dac);

}  // namespace dovrel::demo::art
