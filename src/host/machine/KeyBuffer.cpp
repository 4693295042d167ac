/*
 * Queues a key's codes together or not at all, and answers Escape, leaving the queue as it is,
 * when quitting or empty.
 */
#include "host/machine/KeyBuffer.h"

namespace dovrel::host::machine {

bool KeyBuffer::Push(std::span<const uint8_t> codes) {
  if (codes_.size() + codes.size() > kCapacity) {
    return false;
  }
  codes_.insert(codes_.end(), codes.begin(), codes.end());
  return true;
}

uint8_t KeyBuffer::Read() {
  if (quitting_ || codes_.empty()) {
    return kEscape;
  }
  const uint8_t code = codes_.front();
  codes_.pop_front();
  return code;
}

}  // namespace dovrel::host::machine
