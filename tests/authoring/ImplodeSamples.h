#pragma once
// Inputs and helpers shared by the encoder, decoder and cross-check tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "authoring/Implode.h"
#include "store/Explode.h"

namespace dovrel::testing {

using Bytes = std::vector<uint8_t>;

// Decodes a whole stream with our decoder.
inline Bytes ExplodeBytes(const Bytes& stream, store::ExplodeStatus* status) {
  Bytes out;
  size_t at = 0;
  std::vector<uint8_t> work(store::kExplodeWorkAreaSize);
  *status = store::Explode(
      [&](std::span<uint8_t> buffer) {
        const size_t n = std::min(buffer.size(), stream.size() - at);
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), n, buffer.begin());
        at += n;
        return static_cast<uint16_t>(n);
      },
      [&](std::span<const uint8_t> piece) { out.insert(out.end(), piece.begin(), piece.end()); },
      std::span<uint8_t, store::kExplodeWorkAreaSize>(work.data(), work.size()));
  return out;
}

// 320 x 200 pixels: two bands, then `shapes` filled shapes of 12 colours.
inline Bytes FlatArt(uint64_t seed, int shapes) {
  constexpr int kWidth = 320;
  constexpr int kHeight = 200;
  Bytes b(size_t{kWidth} * kHeight);
  auto next = [&](uint32_t bound) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((seed >> 33) % bound);
  };
  for (int y = 0; y < kHeight; ++y) {
    std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(y) * kWidth, kWidth, y < kHeight * 2 / 3 ? 3 : 7);
  }
  for (int s = 0; s < shapes; ++s) {
    const int cx = next(kWidth);
    const int cy = next(kHeight);
    const int rx = 4 + next(kWidth / 5);
    const int ry = 4 + next(kHeight / 5);
    const auto colour = static_cast<uint8_t>(16 + next(12));
    const int kind = next(3);
    for (int y = std::max(0, cy - ry); y <= std::min(kHeight - 1, cy + ry); ++y) {
      for (int x = std::max(0, cx - rx); x <= std::min(kWidth - 1, cx + rx); ++x) {
        const double dx = std::fabs(static_cast<double>(x - cx) / rx);
        const double dy = std::fabs(static_cast<double>(y - cy) / ry);
        const double r = kind == 0 ? std::max(dx, dy) : kind == 1 ? std::sqrt(dx * dx + dy * dy) : dx + dy;
        if (r <= 1.0) {
          b[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] = colour;
        }
      }
    }
  }
  return b;
}

struct Input {
  std::string name;
  Bytes bytes;
};

// Inputs of every character the encoder must handle: empty, tiny, runs,
// noise, text, sizes around the 4096-byte pieces and repeats around each
// dictionary size.
inline std::vector<Input> SampleInputs() {
  std::vector<Input> inputs;
  auto add = [&](std::string name, Bytes bytes) { inputs.push_back({std::move(name), std::move(bytes)}); };
  add("empty", {});
  add("one byte", {0x41});
  add("two bytes", {0x00, 0xFF});
  add("run of 3", Bytes(3, 'z'));
  add("run of 600", Bytes(600, 0));
  add("run of 100000", Bytes(100000, 0xAA));
  uint64_t state = 99;
  auto random = [&](size_t n, uint32_t mod) {
    Bytes b(n);
    for (auto& x : b) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      x = static_cast<uint8_t>((state >> 33) % mod);
    }
    return b;
  };
  add("random 5000", random(5000, 256));
  add("random of 3 values", random(20000, 3));
  for (size_t n : {size_t{4096}, size_t{4097}, size_t{8192}}) {
    add("random " + std::to_string(n), random(n, 256));
    add("periodic " + std::to_string(n), [&] {
      Bytes b(n);
      for (size_t i = 0; i < n; ++i) {
        b[i] = static_cast<uint8_t>(i % 4093 < 17 ? i : (i % 17) * 3);
      }
      return b;
    }());
  }
  std::string text;
  for (int i = 0; i < 300; ++i) {
    text += "line " + std::to_string(i * 7 % 100) + ": the quick brown fox jumps over the lazy dog\r\n";
  }
  add("text", Bytes(text.begin(), text.end()));
  // Flat drawings: bands, then filled boxes, ellipses and diamonds of a few
  // colours, rows of 320. Long matches a row back with short breaks at the
  // shapes' edges; a search that gave up on them early was larger here than
  // the widely used encoder.
  add("flat art, 10 shapes", FlatArt(2, 10));
  add("flat art, 20 shapes", FlatArt(6, 20));
  // Repeats just beyond and just within each dictionary size.
  for (size_t period : {size_t{1024}, size_t{1025}, size_t{2048}, size_t{2049}, size_t{4096}, size_t{4097}}) {
    Bytes block = random(period, 256);
    Bytes b = block;
    b.insert(b.end(), block.begin(), block.end());
    add("repeat after " + std::to_string(period), b);
  }
  return inputs;
}

// "Binary1024", "Ascii4096": a case of every literal coding and dictionary size.
inline std::string SettingsName(
    const ::testing::TestParamInfo<std::tuple<authoring::LiteralCoding, uint32_t>>& test) {
  const auto [coding, dictionary] = test.param;
  return (coding == authoring::LiteralCoding::kAscii ? "Ascii" : "Binary") + std::to_string(dictionary);
}

}  // namespace dovrel::testing
