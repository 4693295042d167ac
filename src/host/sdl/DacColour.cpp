/*
 * Turns the frame's palette indices into colours: through a prepared table for the window's
 * texture, or straight to RGB bytes for screenshots. A ColourTable is a snapshot, so it must be
 * built again when the DAC changes.
 */
#include "host/sdl/DacColour.h"

#include <cstring>

namespace dovrel::host::sdl {

ColourTable BuildColourTable(DacPalette dac) {
  ColourTable table{};
  for (size_t i = 0; i < table.size(); ++i) {
    // Entry i takes three consecutive DAC values, so `dac` must hold 768 of them.
    const uint32_t r = DacToIntensity(dac[3 * i]);
    const uint32_t g = DacToIntensity(dac[3 * i + 1]);
    const uint32_t b = DacToIntensity(dac[3 * i + 2]);
    table[i] = 0xFF000000U | (r << 16) | (g << 8) | b;
  }
  return table;
}

void ConvertFrame(const FrameBuffer& frame, const ColourTable& table, uint8_t* out, int pitch) {
  const auto pixels = frame.Pixels();
  std::array<uint32_t, FrameBuffer::kWidth> row{};
  for (int y = 0; y < FrameBuffer::kHeight; ++y) {
    const auto source = pixels.subspan(static_cast<size_t>(y) * FrameBuffer::kWidth, FrameBuffer::kWidth);
    for (size_t x = 0; x < row.size(); ++x) {
      row[x] = table[source[x]];
    }
    // memcpy: the texture's rows need not be aligned for uint32_t stores.
    std::memcpy(out + static_cast<ptrdiff_t>(y) * pitch, row.data(), sizeof(row));
  }
}

std::vector<uint8_t> FrameToRgb(const FrameBuffer& frame, DacPalette dac) {
  std::vector<uint8_t> rgb;
  rgb.reserve(FrameBuffer::kSize * 3);
  for (const uint8_t index : frame.Pixels()) {
    // Index 5 reads DAC values 15, 16 and 17, in the order red, green, blue.
    for (size_t c = 0; c < 3; ++c) {
      rgb.push_back(DacToIntensity(dac[3 * index + c]));
    }
  }
  return rgb;
}

}  // namespace dovrel::host::sdl
