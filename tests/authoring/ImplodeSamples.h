#pragma once
// Inputs and helpers shared by the encoder, decoder and cross-check tests.

#include <gtest/gtest.h>

#include <algorithm>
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
