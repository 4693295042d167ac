/*
 * Masks each loaded palette byte to 6 bits (0xFF becomes 63), counts loads and clears alike, and
 * widens a palette to 8-bit RGB.
 */
#include "host/machine/Dac.h"

namespace dovrel::host::machine {

std::array<uint8_t, 768> DacToRgb(DacPalette dac) {
  std::array<uint8_t, 768> rgb{};
  for (size_t i = 0; i < rgb.size(); ++i) {
    rgb[i] = DacToIntensity(dac[i]);
  }
  return rgb;
}

void Dac::Load(DacPalette palette) {
  for (size_t i = 0; i < registers_.size(); ++i) {
    registers_[i] = static_cast<uint8_t>(palette[i] & 0x3FU);
  }
  ++loads_;
}

void Dac::Clear() {
  registers_.fill(0);
  ++loads_;
}

}  // namespace dovrel::host::machine
