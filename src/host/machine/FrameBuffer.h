#pragma once
// The flat 640 × 480 frame buffer of mode 0x101: one palette index a pixel,
// pixel (x, y) at linear address y × 640 + x. Every access checks its
// address: a write at or past 307200 is dropped, a read there gives 0, so no
// data file can make a drawing operation touch memory outside the screen.

#include <array>
#include <cstdint>
#include <span>

#include "host/machine/Frame.h"

namespace dovrel::host::machine {

class FrameBuffer {
 public:
  static constexpr int kWidth = machine::kFrameWidth;
  static constexpr int kHeight = machine::kFrameHeight;
  static constexpr uint32_t kSize = machine::kFramePixels;

  void Put(uint32_t address, uint8_t value) {
    if (address < kSize) {
      pixels_[address] = value;
      ++generation_;
    }
  }
  [[nodiscard]] uint8_t Get(uint32_t address) const { return address < kSize ? pixels_[address] : 0; }

  // Copies bytes to the screen from address on; the part past the end is dropped.
  void CopyIn(uint32_t address, std::span<const uint8_t> bytes);
  // Copies screen bytes from address on; the part past the end reads as 0.
  void CopyOut(uint32_t address, std::span<uint8_t> bytes) const;

  void Clear() { pixels_.fill(0); }
  [[nodiscard]] std::span<const uint8_t, kSize> Pixels() const { return pixels_; }
  // Bumped by every change; lets a presenting host skip unchanged frames.
  [[nodiscard]] uint64_t Generation() const { return generation_; }
  void Touch() { ++generation_; }

 private:
  std::array<uint8_t, kSize> pixels_{};
  uint64_t generation_ = 0;
};

}  // namespace dovrel::host::machine
