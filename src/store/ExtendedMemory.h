#pragma once
// Our XMS: blocks sized in KB with 16-bit handles (0 is never given out), the
// total free amount in KB, and moves of exactly `length` bytes. As with a
// real driver the results are not reported: a failed allocation returns a
// handle that names no block, and a move that names an unknown handle or
// reaches past either side's end copies nothing.

#include <cstdint>
#include <map>
#include <span>

#include "format/MoveRecord.h"
#include "store/ZeroedBlock.h"

namespace dovrel::store {

class ExtendedMemory {
 public:
  // A handle no block ever gets; what a failed allocation returns.
  static constexpr uint16_t kNoBlock = 0xFFFF;

  // totalKb 0 means the machine has no XMS driver.
  explicit ExtendedMemory(uint32_t totalKb);

  [[nodiscard]] bool XmsDetect() const { return totalKb_ > 0; }
  [[nodiscard]] uint16_t XmsTotalFreeKb() const;
  uint16_t XmsAllocate(uint16_t kb);
  void XmsRelease(uint16_t handle);
  void XmsMove(const format::MoveRecord& move);

  // Size in bytes of a live block, 0 for an unknown handle.
  [[nodiscard]] uint32_t BlockSize(uint16_t handle) const;
  // A live block's bytes, for the loader to decode straight into; empty for
  // an unknown handle.
  [[nodiscard]] std::span<uint8_t> BlockBytes(uint16_t handle);
  [[nodiscard]] size_t LiveBlocks() const { return blocks_.size(); }
  // Fault injection for tests: the next `count` allocations fail.
  void FailAllocations(uint32_t count) { FailAllocationsAfter(0, count); }
  // Fault injection for tests: `succeed` more allocations are served as
  // usual, then `count` fail (UINT32_MAX: memory stays full).
  void FailAllocationsAfter(uint32_t succeed, uint32_t count) {
    succeedBeforeFailing_ = succeed;
    failAllocations_ = count;
  }
  // Allocations asked for so far, failed ones included.
  [[nodiscard]] uint64_t AllocationsAsked() const { return allocationsAsked_; }

 private:
  [[nodiscard]] uint32_t FreeKb() const;
  uint16_t NextHandle();

  uint32_t totalKb_;
  uint32_t usedKb_ = 0;
  uint16_t lastHandle_ = 0;
  uint32_t failAllocations_ = 0;
  uint32_t succeedBeforeFailing_ = 0;
  uint64_t allocationsAsked_ = 0;
  std::map<uint16_t, ZeroedBlock> blocks_;  // fresh blocks read as zero
};

}  // namespace dovrel::store
