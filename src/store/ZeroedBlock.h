#pragma once
// A block of memory that reads as zero until written, taken from the system
// as fresh pages: nothing is filled up front, so a large block costs only
// the pages that are really used. Huge pages are asked for where the system
// offers them, as the store is written once from end to end.

#include <cstddef>
#include <cstdint>
#include <span>

namespace dovrel::store {

class ZeroedBlock {
 public:
  ZeroedBlock() = default;
  // An empty block when the system refuses the memory (see Valid).
  explicit ZeroedBlock(size_t size);
  ~ZeroedBlock();
  ZeroedBlock(ZeroedBlock&& other) noexcept;
  ZeroedBlock& operator=(ZeroedBlock&& other) noexcept;
  ZeroedBlock(const ZeroedBlock&) = delete;
  ZeroedBlock& operator=(const ZeroedBlock&) = delete;

  [[nodiscard]] bool Valid() const { return !refused_; }
  [[nodiscard]] size_t size() const { return size_; }
  [[nodiscard]] uint8_t* data() { return data_; }
  [[nodiscard]] const uint8_t* data() const { return data_; }
  [[nodiscard]] std::span<uint8_t> Bytes() { return {data_, size_}; }

 private:
  void Release();

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool refused_ = false;
};

}  // namespace dovrel::store
