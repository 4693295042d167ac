/*
 * Maps anonymous private pages for a block, passes them on when the block is moved and unmaps them
 * at the end, so that a mapping has one owner at a time.
 */
#include "store/ZeroedBlock.h"

#include <sys/mman.h>

#include <utility>

namespace dovrel::store {

ZeroedBlock::ZeroedBlock(size_t size) : size_(size) {
  // mmap rejects a length of 0, so an empty block holds no pages and still counts as valid.
  if (size == 0) {
    return;
  }
  void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) {
    size_ = 0;
    refused_ = true;
    return;
  }
#ifdef MADV_HUGEPAGE
  // Only advice: a system without huge pages ignores it.
  ::madvise(pages, size, MADV_HUGEPAGE);
#endif
  data_ = static_cast<uint8_t*>(pages);
}

ZeroedBlock::~ZeroedBlock() {
  Release();
}

ZeroedBlock::ZeroedBlock(ZeroedBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      refused_(std::exchange(other.refused_, false)) {}

ZeroedBlock& ZeroedBlock::operator=(ZeroedBlock&& other) noexcept {
  // Without this test, a self-move would unmap the very pages it means to keep.
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    refused_ = std::exchange(other.refused_, false);
  }
  return *this;
}

void ZeroedBlock::Release() {
  if (data_ != nullptr) {
    ::munmap(data_, size_);
  }
  data_ = nullptr;
  size_ = 0;
}

}  // namespace dovrel::store
