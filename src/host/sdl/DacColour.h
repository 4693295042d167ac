#pragma once
// The frame through the DAC for the window: the colour rule is the shared
// machine's (machine/Dac.h). Shared by presentation and screenshots.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "host/Host.h"
#include "host/machine/Dac.h"
#include "host/machine/FrameBuffer.h"

namespace dovrel::host::sdl {

using machine::DacToIntensity;

// The 256 colours as 0xAARRGGBB (alpha full), for an ARGB8888 texture.
using ColourTable = std::array<uint32_t, 256>;
ColourTable BuildColourTable(DacPalette dac);

// The frame through the table into rows of `pitch` bytes each.
void ConvertFrame(const FrameBuffer& frame, const ColourTable& table, uint8_t* out, int pitch);

// The frame as 640 × 480 RGB triples (screenshots).
std::vector<uint8_t> FrameToRgb(const FrameBuffer& frame, DacPalette dac);

}  // namespace dovrel::host::sdl
