#pragma once
// The BIOS keyboard buffer, once for every host: DOS codes in the order
// typed, an extended key as 0 and its scan code, a fixed capacity, and the
// quit request that turns every read into Escape.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>

namespace dovrel::host::machine {

class KeyBuffer {
 public:
  // Like the BIOS's 15-key buffer, a full buffer drops further keys, so a
  // held key cannot pile up work for later.
  static constexpr size_t kCapacity = 32;
  static constexpr uint8_t kEscape = 27;

  // One key's codes (one, or 0 and a scan code) go in whole or not at all,
  // so the buffer never holds a 0 without its scan code. False if dropped.
  bool Push(std::span<const uint8_t> codes);

  // From now on a key is always waiting and every read gives Escape.
  void RequestQuit() { quitting_ = true; }
  [[nodiscard]] bool Quitting() const { return quitting_; }

  [[nodiscard]] bool Waiting() const { return quitting_ || !codes_.empty(); }
  // Codes typed and not yet read (a quit request is no code).
  [[nodiscard]] size_t Size() const { return codes_.size(); }
  // The oldest code; Escape once quitting or when empty.
  uint8_t Read();

 private:
  std::deque<uint8_t> codes_;
  bool quitting_ = false;
};

}  // namespace dovrel::host::machine
