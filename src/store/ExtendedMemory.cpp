/*
 * Maps 16-bit handles to zeroed blocks and charges their kilobytes against a fixed total. An
 * allocation passes the budget check, finds a handle and obtains the memory before anything is
 * recorded, so a refusal leaves the block map and the used count alone. A move resolves and checks
 * both sides before it copies a byte.
 */
#include "store/ExtendedMemory.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace dovrel::store {

namespace {
// The cap lets XmsTotalFreeKb narrow to 16 bits without loss: a total of 70000 becomes 65535.
constexpr uint32_t kMaxKb = std::numeric_limits<uint16_t>::max();
}

ExtendedMemory::ExtendedMemory(uint32_t totalKb) : totalKb_(std::min(totalKb, kMaxKb)) {}

uint32_t ExtendedMemory::FreeKb() const {
  return totalKb_ - usedKb_;
}

uint16_t ExtendedMemory::XmsTotalFreeKb() const {
  return static_cast<uint16_t>(FreeKb());
}

uint16_t ExtendedMemory::NextHandle() {
  // Handles run 1..FFFEh and are reused once released; 0 and kNoBlock never.
  for (uint32_t tries = 0; tries < kNoBlock; ++tries) {
    // The modulus is 65534, so 0 leads to 1, 65533 to 65534, and 65534 wraps round to 1.
    lastHandle_ = static_cast<uint16_t>(lastHandle_ % (kNoBlock - 1) + 1);
    if (!blocks_.contains(lastHandle_)) {
      return lastHandle_;
    }
  }
  return kNoBlock;
}

uint16_t ExtendedMemory::XmsAllocate(uint16_t kb) {
  ++allocationsAsked_;
  if (succeedBeforeFailing_ > 0) {
    --succeedBeforeFailing_;
  } else if (failAllocations_ > 0) {
    --failAllocations_;
    return kNoBlock;
  }
  // The test for a zero total matters for a request of 0 KB, which the budget check alone would
  // let through; with a driver present, such a request gets a handle to an empty block.
  if (totalKb_ == 0 || kb > FreeKb()) {
    return kNoBlock;
  }
  const uint16_t handle = NextHandle();
  if (handle == kNoBlock) {
    return kNoBlock;
  }
  ZeroedBlock block(static_cast<size_t>(kb) * 1024U);
  if (!block.Valid()) {
    return kNoBlock;
  }
  blocks_.emplace(handle, std::move(block));
  usedKb_ += kb;
  return handle;
}

void ExtendedMemory::XmsRelease(uint16_t handle) {
  const auto found = blocks_.find(handle);
  if (found == blocks_.end()) {
    return;
  }
  // Blocks are sized in whole kilobytes, so the division gives back exactly what XmsAllocate
  // charged.
  usedKb_ -= static_cast<uint32_t>(found->second.size() / 1024U);
  blocks_.erase(found);
}

uint32_t ExtendedMemory::BlockSize(uint16_t handle) const {
  const auto found = blocks_.find(handle);
  return found == blocks_.end() ? 0 : static_cast<uint32_t>(found->second.size());
}

std::span<uint8_t> ExtendedMemory::BlockBytes(uint16_t handle) {
  const auto found = blocks_.find(handle);
  return found == blocks_.end() ? std::span<uint8_t>() : found->second.Bytes();
}

void ExtendedMemory::XmsMove(const format::MoveRecord& move) {
  if (move.length == 0) {
    return;
  }
  const uint8_t* source = nullptr;
  // Handle 0 selects the memory carried by the record itself.
  if (move.sourceHandle == 0) {
    // Testing the offset first keeps the subtraction from wrapping: with 1024 bytes and offset
    // 1000, a length of 24 passes and 25 does not.
    if (move.sourceOffset > move.sourceMemory.size() ||
        move.length > move.sourceMemory.size() - move.sourceOffset) {
      return;
    }
    source = move.sourceMemory.data() + move.sourceOffset;
  } else {
    const auto found = blocks_.find(move.sourceHandle);
    if (found == blocks_.end() || move.sourceOffset > found->second.size() ||
        move.length > found->second.size() - move.sourceOffset) {
      return;
    }
    source = found->second.data() + move.sourceOffset;
  }
  uint8_t* dest = nullptr;
  if (move.destHandle == 0) {
    if (move.destOffset > move.destMemory.size() || move.length > move.destMemory.size() - move.destOffset) {
      return;
    }
    dest = move.destMemory.data() + move.destOffset;
  } else {
    const auto found = blocks_.find(move.destHandle);
    if (found == blocks_.end() || move.destOffset > found->second.size() ||
        move.length > found->second.size() - move.destOffset) {
      return;
    }
    dest = found->second.data() + move.destOffset;
  }
  // memmove: a block may be copied onto itself.
  std::memmove(dest, source, move.length);
}

}  // namespace dovrel::store
