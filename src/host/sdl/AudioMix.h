#pragma once
// Sample work done in the audio call-back: the host's volume and mute, and
// the PC speaker's square wave mixed over whatever is playing. Pure, so the
// sample arithmetic is tested without a device.

#include <cstdint>
#include <span>

#include "host/Host.h"
#include "host/HostSettings.h"

namespace dovrel::host::sdl {

// Scales every sample by level / kVolumeSteps around the format's silence
// (128 for 8-bit unsigned, 0 for 16-bit signed).
void ApplyVolume(std::span<uint8_t> samples, int bits, int level);

// The speaker: a square wave of `hz`, the first half of each period high.
struct SquareWave {
  uint32_t hz = 0;
  uint64_t framesLeft = 0;  // 0: silent
  uint64_t phase = 0;       // position in the period, in units of 1/rate s × hz
};

// Adds the wave (a quarter of full scale) to interleaved samples of `format`,
// saturating, for as many frames as it has left.
void MixSquareWave(std::span<uint8_t> samples, const AudioFormat& format, SquareWave& wave);

}  // namespace dovrel::host::sdl
