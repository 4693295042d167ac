/*
 * Computes each instrument's waveform from formulas, with no recorded audio. Lead and bass pass a
 * list of harmonic strengths to Additive, which builds one cycle and loops it; bell, drums and
 * cymbals give Render a function of time; the pad fills its own buffer because it needs an attack
 * before its loop. All of them convert frames with ToSample and set rate, depth and volume in
 * Named. Noise starts from fixed seeds inside each call, so calls share no state and can come in
 * any order.
 */
#include "Instruments.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace dovrel::demo::music {

using authoring::s3m::Sample;

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

int16_t ToSample(double v) {
  // The clamp keeps loud peaks from overflowing int16_t: 1.2 becomes 32767, and -1.2 becomes
  // -32767.
  return static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
}

// A deterministic noise source in [-1, 1].
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  double Next() {
    state_ = state_ * 1664525U + 1013904223U;
    // The shift keeps the upper 24 bits, as the low bits of such a generator repeat soonest. 0
    // maps to -1 and 16777215 to 1.
    return static_cast<double>(state_ >> 8) / 8388607.5 - 1;
  }

 private:
  uint32_t state_;
};

// Frames of `seconds` at the sample rate, filled from a function of time.
std::vector<int16_t> Render(double seconds, const std::function<double(double t)>& signal) {
  const auto frames = static_cast<size_t>(seconds * kRate);
  std::vector<int16_t> data(frames);
  // Calls signal once per frame in rising order. Kick, Snare and Hiss rely on this, since their
  // lambdas advance a phase, filter or noise state at each call.
  for (size_t i = 0; i < frames; ++i) {
    data[i] = ToSample(signal(static_cast<double>(i) / kRate));
  }
  return data;
}

Sample Named(std::string name, std::vector<int16_t> data, uint8_t volume) {
  Sample sample;
  sample.name = std::move(name);
  sample.data = std::move(data);
  sample.sixteenBit = true;
  sample.volume = volume;
  sample.c4Rate = kRate;
  return sample;
}

// Four cycles of a wave given by its harmonics' amplitudes (sine phase),
// looped; scaled to `peak`.
Sample Additive(std::string name, const std::vector<double>& harmonics, double peak, uint8_t volume) {
  // Entry 0 is the fundamental. At least one harmonic must be non-zero, because the wave's largest
  // value is the divisor below.
  constexpr uint32_t kCycles = 4;
  std::vector<double> wave(kPeriod);
  double largest = 0;
  for (uint32_t i = 0; i < kPeriod; ++i) {
    const double phase = static_cast<double>(i) / kPeriod;
    double v = 0;
    for (size_t n = 0; n < harmonics.size(); ++n) {
      v += harmonics[n] * std::sin(kTwoPi * static_cast<double>(n + 1) * phase);
    }
    wave[i] = v;
    largest = std::max(largest, std::abs(v));
  }
  std::vector<int16_t> data;
  for (uint32_t c = 0; c < kCycles; ++c) {
    for (double v : wave) {
      data.push_back(ToSample(v / largest * peak));
    }
  }
  Sample sample = Named(std::move(name), std::move(data), volume);
  sample.looped = true;
  sample.loopBegin = 0;
  sample.loopEnd = kPeriod * kCycles;
  return sample;
}

}  // namespace

Sample Lead() {
  // A pulse of duty d has harmonics 2 / (n π) sin(n π d); the top ones are
  // left out so it does not buzz.
  std::vector<double> harmonics;
  for (int n = 1; n <= 14; ++n) {
    const double rolloff = 1.0 / (1 + 0.02 * n * n);
    harmonics.push_back(2 / (n * std::numbers::pi) * std::sin(n * std::numbers::pi * 0.25) * rolloff);
  }
  return Additive("lead: soft pulse", harmonics, 0.8, 64);
}

Sample Bass() {
  std::vector<double> harmonics;
  for (int n = 1; n <= 12; ++n) {
    // Triangle (odd harmonics, 1/n², alternating) plus a little square.
    const double triangle = n % 2 == 1 ? (((n - 1) / 2) % 2 == 0 ? 1.0 : -1.0) / (n * n) : 0.0;
    // Even harmonics are pushed as zeros so that positions still match harmonic numbers. The third
    // gets -1/9 + 0.25/3, about -0.028, so the square nearly cancels it.
    const double square = n % 2 == 1 ? 0.25 / n : 0.0;
    harmonics.push_back(triangle + square);
  }
  return Additive("bass: warm triangle", harmonics, 0.9, 64);
}

Sample Bell() {
  const double f = static_cast<double>(kRate) / kPeriod;
  Sample sample =
      Named("bell: arpeggio",
            Render(0.7,
                   [f](double t) {
                     const double attack = std::min(1.0, t / 0.002);
                     const double body = std::sin(kTwoPi * f * t);
                     // The outer decay applies to the overtones too, so this one really fades with
                     // a time constant of about 0.084 s, not 0.12.
                     const double second = 0.4 * std::sin(kTwoPi * 2 * f * t) * std::exp(-t / 0.12);
                     const double third = 0.15 * std::sin(kTwoPi * 3.01 * f * t) * std::exp(-t / 0.06);
                     return 0.7 * attack * std::exp(-t / 0.28) * (body + second + third);
                   }),
            64);
  return sample;
}

Sample Pad() {
  // Two band-limited saws, 100 and 101 cycles in the loop: a slow, even
  // chorus that repeats exactly at the loop's end.
  constexpr uint32_t kLoop = 100 * kPeriod;
  constexpr uint32_t kAttack = 40 * kPeriod;
  const double f1 = static_cast<double>(kRate) / kPeriod;
  const double f2 = f1 * 101.0 / 100.0;
  std::vector<int16_t> data(kAttack + kLoop);
  for (uint32_t i = 0; i < data.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    double v = 0;
    for (int n = 1; n <= 10; ++n) {
      const double a = 1.0 / n / (1 + 0.05 * n * n);
      // A phase of 0.7 * n shifts the whole second saw in time and keeps its shape; the same
      // offset for all harmonics would change it.
      v += a * (std::sin(kTwoPi * n * f1 * t) + std::sin(kTwoPi * n * f2 * t + 0.7 * n));
    }
    // The fade reaches 1 exactly where the loop begins, after 5120 frames, so no repeat contains
    // any of the attack.
    const double fade = i < kAttack ? std::sin(static_cast<double>(i) / kAttack * std::numbers::pi / 2) : 1.0;
    data[i] = ToSample(0.33 * v * fade);
  }
  Sample sample = Named("pad: detuned saws", std::move(data), 64);
  sample.looped = true;
  sample.loopBegin = kAttack;
  sample.loopEnd = kAttack + kLoop;
  return sample;
}

Sample Kick() {
  double phase = 0;
  Noise noise(11);
  std::vector<int16_t> data = Render(0.32, [&](double t) {
    const double frequency = 44 + 120 * std::exp(-t / 0.035);
    // Phase is summed frame by frame because the pitch falls from 164 Hz towards 44 Hz; sin(2πft)
    // with a changing f would give the wrong pitch.
    phase += kTwoPi * frequency / kRate;
    const double click = t < 0.004 ? noise.Next() * 0.35 * (1 - t / 0.004) : 0.0;
    return 0.95 * std::sin(phase) * std::exp(-t / 0.16) + click;
  });
  return Named("kick", std::move(data), 64);
}

Sample Snare() {
  Noise noise(23);
  double low = 0;
  double previous = 0;
  std::vector<int16_t> data = Render(0.26, [&](double t) {
    // Noise with its lowest and highest parts taken off, and a drum tone.
    const double n = noise.Next();
    // A one-pole low-pass; subtracting 0.6 of its last value then weakens the lows, so a constant
    // input of 1 settles at 0.4.
    low += 0.45 * (n - low);
    const double band = low - previous * 0.6;
    previous = low;
    const double tone = std::sin(kTwoPi * 190 * t) * std::exp(-t / 0.045);
    return 1.1 * band * std::exp(-t / 0.075) + 0.5 * tone;
  });
  return Named("snare", std::move(data), 64);
}

namespace {

// The difference of neighbouring noise values cancels a constant and can reach 2, so a level above
// 0.5 may clip in ToSample. The callers' lengths span three to four decay times, leaving little to
// cut off at the end.
std::vector<int16_t> Hiss(double seconds, double decay, uint32_t seed, double level) {
  Noise noise(seed);
  double previous = 0;
  return Render(seconds, [&](double t) {
    const double n = noise.Next();
    const double high = n - previous;  // only the high part
    previous = n;
    return level * high * std::exp(-t / decay);
  });
}

}  // namespace

Sample ClosedHat() {
  return Named("closed hat", Hiss(0.07, 0.018, 31, 0.7), 64);
}
Sample OpenHat() {
  return Named("open hat", Hiss(0.3, 0.09, 37, 0.6), 64);
}
Sample Crash() {
  return Named("crash", Hiss(1.4, 0.45, 41, 0.5), 64);
}

}  // namespace dovrel::demo::music
