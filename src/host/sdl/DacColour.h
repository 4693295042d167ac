#pragma once
// The DAC's colour rule: a 6-bit register value v shows as the 8-bit
// intensity (v × 255 + 31) / 63, so 0 is black, 63 full and the steps
// between are evenly rounded. Shared by presentation and screenshots.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "host/FrameBuffer.h"
#include "host/Host.h"

namespace dovrel::host::sdl {

// The VGA keeps 6 bits a register; anything above them is ignored.
constexpr uint8_t DacToIntensity(uint8_t value) {
  return static_cast<uint8_t>(((value & 63U) * 255U + 31U) / 63U);
}

// The 256 colours as 0xAARRGGBB (alpha full), for an ARGB8888 texture.
using ColourTable = std::array<uint32_t, 256>;
ColourTable BuildColourTable(DacPalette dac);

// The frame through the table into rows of `pitch` bytes each.
void ConvertFrame(const FrameBuffer& frame, const ColourTable& table, uint8_t* out, int pitch);

// The frame as 640 × 480 RGB triples (screenshots).
std::vector<uint8_t> FrameToRgb(const FrameBuffer& frame, DacPalette dac);

}  // namespace dovrel::host::sdl
