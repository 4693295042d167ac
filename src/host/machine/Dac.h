#pragma once
// The VGA DAC: 256 registers of 6-bit red, green and blue, and the rule by
// which a register shows on an 8-bit display: v as (v × 255 + 31) / 63, so
// 0 is black, 63 full and the steps between are evenly rounded.

#include <array>
#include <cstdint>

#include "host/machine/DosTypes.h"

namespace dovrel::host::machine {

// The DAC keeps 6 bits a register; anything above them is ignored.
constexpr uint8_t DacToIntensity(uint8_t value) {
  return static_cast<uint8_t>(((value & 63U) * 255U + 31U) / 63U);
}

// The palette as 8-bit red, green, blue triples.
std::array<uint8_t, 768> DacToRgb(DacPalette dac);

// The registers as last loaded, and how many loads there were.
class Dac {
 public:
  void Load(DacPalette palette);
  // A mode set clears the registers (a load too, for a presenter).
  void Clear();
  [[nodiscard]] DacPalette Registers() const { return registers_; }
  [[nodiscard]] uint64_t Loads() const { return loads_; }

 private:
  std::array<uint8_t, 768> registers_{};
  uint64_t loads_ = 0;
};

}  // namespace dovrel::host::machine
