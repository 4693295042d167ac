// The store's fault injection, which the fault tests rely on: allocations
// served, then refused, counted whether they succeed or not.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "store/ExtendedMemory.h"

namespace dovrel::store {
namespace {

TEST(FaultInjection, ServesThenRefusesAndCountsEveryAllocation) {
  ExtendedMemory memory(1000);
  memory.FailAllocationsAfter(2, 3);
  std::vector<bool> served;
  served.reserve(7);
  for (int i = 0; i < 7; ++i) {
    served.push_back(memory.BlockSize(memory.XmsAllocate(1)) > 0);
  }
  EXPECT_EQ(served, (std::vector<bool>{true, true, false, false, false, true, true}));
  EXPECT_EQ(memory.AllocationsAsked(), 7U);
  EXPECT_EQ(memory.LiveBlocks(), 4U);
}

TEST(FaultInjection, FullForGoodRefusesEveryLaterAllocation) {
  ExtendedMemory memory(1000);
  memory.FailAllocationsAfter(0, UINT32_MAX);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(memory.XmsAllocate(1), ExtendedMemory::kNoBlock);
  }
  EXPECT_EQ(memory.LiveBlocks(), 0U);
  EXPECT_EQ(memory.XmsTotalFreeKb(), 1000U);
}

}  // namespace
}  // namespace dovrel::store
