/*
 * Copies blocks between a caller's bytes and the pixel array, clipped at the end of the screen.
 */
#include "host/machine/FrameBuffer.h"

#include <algorithm>

namespace dovrel::host::machine {

void FrameBuffer::CopyIn(uint32_t address, std::span<const uint8_t> bytes) {
  if (address >= kSize) {
    return;
  }
  // Unsigned: without the return above, an address past kSize would wrap to a huge room.
  const size_t room = kSize - address;
  const size_t count = std::min(room, bytes.size());
  std::copy_n(bytes.begin(), count, pixels_.begin() + address);
  Touch();
}

void FrameBuffer::CopyOut(uint32_t address, std::span<uint8_t> bytes) const {
  const size_t room = address < kSize ? kSize - address : 0;
  const size_t count = std::min(room, bytes.size());
  if (count > 0) {
    std::copy_n(pixels_.begin() + address, count, bytes.begin());
  }
  // A 5-byte read at 307198 copies 2 pixels and zeroes the last 3.
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(count), bytes.end(), uint8_t{0});
}

}  // namespace dovrel::host::machine
