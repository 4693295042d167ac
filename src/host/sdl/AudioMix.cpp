/*
 * Scales rendered samples to the host's volume and adds the speaker's tone to them, both in place
 * on raw bytes holding 8-bit unsigned or 16-bit signed samples. The tone's position lives in the
 * caller's SquareWave, which MixSquareWave advances, so a wave runs on unbroken from one buffer to
 * the next.
 */
#include "host/sdl/AudioMix.h"

#include <algorithm>
#include <cstring>

namespace dovrel::host::sdl {
namespace {

constexpr int kAmplitude16 = 8192;
constexpr int kAmplitude8 = 32;

}  // namespace

void ApplyVolume(std::span<uint8_t> samples, int bits, int level) {
  level = std::clamp(level, 0, kVolumeSteps);
  if (level == kVolumeSteps) {
    return;
  }
  if (bits == 8) {
    for (uint8_t& sample : samples) {
      // Only the distance from 128 shrinks: 255 at level 8 of 16 becomes 128 + 127 * 8 / 16 = 191.
      sample = static_cast<uint8_t>(128 + (sample - 128) * level / kVolumeSteps);
    }
    return;
  }
  // An odd last byte is left alone, and memcpy spares the buffer from having to be aligned for
  // int16_t.
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    int16_t value = 0;
    std::memcpy(&value, &samples[i], sizeof(value));
    value = static_cast<int16_t>(value * level / kVolumeSteps);
    std::memcpy(&samples[i], &value, sizeof(value));
  }
}

void MixSquareWave(std::span<uint8_t> samples, const AudioFormat& format, SquareWave& wave) {
  if (wave.framesLeft == 0 || format.rate <= 0 || format.channels <= 0) {
    return;
  }
  const auto rate = static_cast<uint64_t>(format.rate);
  const auto channels = static_cast<size_t>(format.channels);
  const size_t bytesPerSample = format.bits == 8 ? 1 : 2;
  const size_t frames = samples.size() / (channels * bytesPerSample);
  for (size_t frame = 0; frame < frames && wave.framesLeft > 0; ++frame, --wave.framesLeft) {
    // hz 0 (or past the Nyquist limit, which the speaker could not do either)
    // is silence for its time.
    const bool audible = wave.hz > 0 && 2ULL * wave.hz <= rate;
    // With rate 44100 and hz 1000, frames 0 to 22 are high and frame 23, at phase 23000, is the
    // first low one.
    const int sign = wave.phase * 2 < rate ? 1 : -1;
    if (audible) {
      // The remainder is kept (44000 + 1000 wraps to 900), so the pitch does not drift when hz
      // does not divide the rate.
      wave.phase = (wave.phase + wave.hz) % rate;
    }
    for (size_t c = 0; c < channels; ++c) {
      const size_t at = (frame * channels + c) * bytesPerSample;
      if (!audible) {
        continue;
      }
      if (bytesPerSample == 1) {
        const int mixed = std::clamp(samples[at] + sign * kAmplitude8, 0, 255);
        samples[at] = static_cast<uint8_t>(mixed);
      } else {
        int16_t value = 0;
        std::memcpy(&value, &samples[at], sizeof(value));
        value = static_cast<int16_t>(std::clamp(value + sign * kAmplitude16, -32768, 32767));
        std::memcpy(&samples[at], &value, sizeof(value));
      }
    }
  }
}

}  // namespace dovrel::host::sdl
