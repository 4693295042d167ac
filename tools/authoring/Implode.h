#pragma once
// Our encoder of the PKWARE implode format: binary or ASCII literal coding,
// dictionaries of 1024, 2048 or 4096 bytes. Produces streams that any
// conforming decoder (ours, StormLib's) decodes to the input.

#include <cstdint>
#include <span>
#include <vector>

namespace dovrel::authoring {

enum class LiteralCoding : uint8_t { kBinary = 0, kAscii = 1 };

// Both search for the cheapest parse over the matches found; kFast looks at
// fewer of them (smaller than the widely used encoder on pictures and texts,
// and faster), kBest walks deep at every position: smaller still on flat
// pictures, and several times slower.
enum class ImplodeEffort : uint8_t { kFast, kBest };

struct ImplodeOptions {
  LiteralCoding coding = LiteralCoding::kBinary;
  uint32_t dictionarySize = 4096;  // 1024, 2048 or 4096
  ImplodeEffort effort = ImplodeEffort::kFast;
};

std::vector<uint8_t> Implode(std::span<const uint8_t> input, ImplodeOptions options = {});

}  // namespace dovrel::authoring
