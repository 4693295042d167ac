#include "authoring/SpriteRle.h"

#include <algorithm>
#include <stdexcept>

namespace dovrel::authoring {

namespace {

void PutRun(std::vector<uint8_t>& out, uint8_t value, uint32_t length) {
  // A single pixel below C0h is its own token; anything else needs a run
  // byte (two equal pixels cost the same either way, and one token draws faster).
  if (length == 1 && value < kRunFlag) {
    out.push_back(value);
    return;
  }
  out.push_back(static_cast<uint8_t>(kRunFlag | length));
  out.push_back(value);
}

// Codes pixels as one sequence of runs of equal values, each at most 63.
void EncodeSpan(std::vector<uint8_t>& out, std::span<const uint8_t> pixels) {
  size_t at = 0;
  while (at < pixels.size()) {
    const uint8_t value = pixels[at];
    uint32_t length = 1;
    while (length < kMaxRun && at + length < pixels.size() && pixels[at + length] == value) {
      ++length;
    }
    PutRun(out, value, length);
    at += length;
  }
}

}  // namespace

std::vector<uint8_t> EncodeSpriteRle(std::span<const uint8_t> pixels, uint32_t width, SpriteKind kind) {
  if (width == 0) {
    if (!pixels.empty()) {
      throw std::invalid_argument("a sprite of width 0 cannot have pixels");
    }
    return {};
  }
  if (pixels.size() % width != 0) {
    throw std::invalid_argument("the sprite's pixels are not a whole number of rows of its width");
  }
  std::vector<uint8_t> out;
  if (kind == SpriteKind::kBandFrame) {
    EncodeSpan(out, pixels);
    return out;
  }
  for (size_t row = 0; row < pixels.size() / width; ++row) {
    EncodeSpan(out, pixels.subspan(row * width, width));
  }
  return out;
}

DecodedSprite DecodeSpriteRle(std::span<const uint8_t> data, uint32_t width, uint32_t rows, SpriteKind kind) {
  DecodedSprite result;
  if (width == 0 || rows == 0) {
    return result;
  }
  const size_t total = static_cast<size_t>(width) * rows;
  // A data byte yields at most 31.5 pixels; a sprite its data cannot fill is
  // refused before its pixels are allocated, so no index can ask for gigabytes.
  if (total > 32 * data.size()) {
    result.error = SpriteRleError::kTruncated;
    return result;
  }
  result.pixels.assign(total, 0);
  size_t written = 0;  // pixels placed, row-major
  size_t at = 0;
  while (written < total) {
    if (at >= data.size()) {
      result.error = SpriteRleError::kTruncated;
      break;
    }
    uint8_t value = data[at];
    size_t length = 1;
    if ((value & kRunFlag) == kRunFlag) {
      length = value & 0x3FU;
      if (length == 0) {
        result.error = SpriteRleError::kZeroRun;
        break;
      }
      if (at + 1 >= data.size()) {
        result.error = SpriteRleError::kTruncated;
        break;
      }
      value = data[at + 1];
      ++at;
    }
    ++at;
    // The room a run has: the rest of the sprite for a band frame, the rest
    // of the row for a transparent sprite.
    const size_t room = kind == SpriteKind::kBandFrame ? total - written : width - written % width;
    std::fill_n(result.pixels.begin() + static_cast<std::ptrdiff_t>(written), std::min(length, room), value);
    written += std::min(length, room);
    if (length > room) {
      result.error = SpriteRleError::kRunAcrossRowEnd;
      break;
    }
  }
  result.bytesUsed = at;
  return result;
}

}  // namespace dovrel::authoring
