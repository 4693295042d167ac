#pragma once
// What the DOS program reads from the machine and hands to it, in the
// machine's own terms: the time of day, the mouse driver's reading and its
// event handler, the sound card's format and render call-back, the DAC's
// registers. The Host interface above and the machine below both speak them.

#include <cstdint>
#include <functional>
#include <span>

namespace dovrel::host::machine {

// Time of day as DOS reports it; advances in clock ticks of about 55 ms.
struct ClockReading {
  uint8_t hours = 0;
  uint8_t minutes = 0;
  uint8_t seconds = 0;
  uint8_t hundredths = 0;

  friend bool operator==(const ClockReading&, const ClockReading&) = default;
};

// Pointer position in pixels and the button state: bit 0 left, bit 1 right,
// bit 2 middle.
struct MouseReading {
  int16_t x = 0;
  int16_t y = 0;
  uint8_t buttons = 0;
};

// Called with the pointer position on every movement and left/right button
// change (event mask 31), at a service point.
using MouseEventHandler = std::function<void(int16_t x, int16_t y)>;

struct AudioFormat {
  int rate = 44100;  // frames per second
  int channels = 2;  // 1 or 2
  int bits = 16;     // 8 (unsigned) or 16 (signed, native endian)
};

// Fills the buffer with interleaved samples in the opened format. Runs on the
// audio thread with the audio lock held.
using AudioRender = std::function<void(std::span<uint8_t> out)>;

// A 6-bit DAC palette: 256 × (red, green, blue), each 0..63.
using DacPalette = std::span<const uint8_t, 768>;

}  // namespace dovrel::host::machine
