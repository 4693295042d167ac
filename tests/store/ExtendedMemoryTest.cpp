/*
 * Exercises the KB-sized block store through its handles: allocation, release, refused requests
 * and moves of bytes. Two helpers fill a move record for one direction each, memory to block or
 * block to memory, so a test can write a pattern in, read it back with a second move and compare.
 * BlockSize serves as the sign of success, because a refused allocation also returns a non-zero
 * handle. The parameterised suite runs one round trip per boundary case, each on a fresh store.
 */
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

#include "store/ExtendedMemory.h"

namespace dovrel::store {
namespace {

// Leaves sourceHandle at its default, so the record names plain memory as the source. The span
// does not own its bytes: the caller's buffer must outlive the move.
format::MoveRecord ToBlock(uint16_t handle, uint32_t offset, std::span<const uint8_t> from, uint32_t length) {
  format::MoveRecord move;
  move.length = length;
  move.sourceMemory = from;
  move.destHandle = handle;
  move.destOffset = offset;
  return move;
}

format::MoveRecord FromBlock(uint16_t handle, uint32_t offset, std::span<uint8_t> to, uint32_t length) {
  format::MoveRecord move;
  move.length = length;
  move.sourceHandle = handle;
  move.sourceOffset = offset;
  move.destMemory = to;
  return move;
}

TEST(ExtendedMemory, NoDriverWhenSizeIsZero) {
  EXPECT_FALSE(ExtendedMemory(0).XmsDetect());
  EXPECT_TRUE(ExtendedMemory(1).XmsDetect());
}

TEST(ExtendedMemory, HandlesAreNonZeroDistinctAndSizedInKb) {
  ExtendedMemory xms(1000);
  const uint16_t a = xms.XmsAllocate(301);
  const uint16_t b = xms.XmsAllocate(51);
  EXPECT_NE(a, 0);
  EXPECT_NE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(xms.BlockSize(a), 301U * 1024U);
  EXPECT_EQ(xms.BlockSize(b), 51U * 1024U);
  EXPECT_EQ(xms.XmsTotalFreeKb(), 1000 - 301 - 51);
  EXPECT_EQ(xms.LiveBlocks(), 2U);
}

TEST(ExtendedMemory, ReleaseGivesTheSpaceBackAndForgetsTheHandle) {
  ExtendedMemory xms(100);
  const uint16_t a = xms.XmsAllocate(60);
  xms.XmsRelease(a);
  EXPECT_EQ(xms.XmsTotalFreeKb(), 100);
  EXPECT_EQ(xms.BlockSize(a), 0U);
  xms.XmsRelease(a);  // a second release of the same handle changes nothing
  EXPECT_EQ(xms.XmsTotalFreeKb(), 100);
  EXPECT_EQ(xms.LiveBlocks(), 0U);
}

// Asks a 10 KB store for 11 KB. A caller that tests the handle for zero would take the refusal for
// a block; a BlockSize of 0 is what tells them apart.
TEST(ExtendedMemory, FailedAllocationNamesNoBlock) {
  ExtendedMemory xms(10);
  const uint16_t failed = xms.XmsAllocate(11);
  EXPECT_NE(failed, 0);
  EXPECT_EQ(xms.BlockSize(failed), 0U);
  EXPECT_EQ(xms.XmsTotalFreeKb(), 10);
  // Moves naming it copy nothing.
  std::array<uint8_t, 4> buffer{1, 2, 3, 4};
  xms.XmsMove(FromBlock(failed, 0, buffer, 4));
  EXPECT_EQ(buffer, (std::array<uint8_t, 4>{1, 2, 3, 4}));
}

TEST(ExtendedMemory, FreeTotalMayExceedTheLargestBlock) {
  // The total counts, not the largest piece: our store has no fragmentation,
  // so exactly the total can be allocated.
  ExtendedMemory xms(800);
  EXPECT_NE(xms.BlockSize(xms.XmsAllocate(800)), 0U);
  EXPECT_EQ(xms.XmsTotalFreeKb(), 0);
}

// One round trip at a boundary of the 2048-byte block. It copies while offset + length stays
// within the block: 2047 + 1 = 2048 does, 2047 + 2 = 2049 does not.
struct MoveCase {
  const char* name;
  uint32_t offset;
  uint32_t length;
  bool copies;
};

class ExtendedMemoryMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(ExtendedMemoryMove, CopiesExactlyLengthOrNothing) {
  const MoveCase& c = GetParam();
  ExtendedMemory xms(2);  // a 2048-byte block
  const uint16_t handle = xms.XmsAllocate(2);
  std::vector<uint8_t> source(4096);
  // source[i] is (i + 1) mod 256, so a copy shifted by a few bytes shows. The 0xEE fill of the
  // other buffer marks bytes that no move has touched.
  std::iota(source.begin(), source.end(), uint8_t{1});
  std::vector<uint8_t> back(4096, 0xEE);

  xms.XmsMove(ToBlock(handle, c.offset, source, c.length));
  xms.XmsMove(FromBlock(handle, c.offset, back, c.length));

  for (uint32_t i = 0; i < back.size(); ++i) {
    // In a refused case every byte must still be 0xEE, so copying just the part that fits would
    // fail too.
    const bool inside = c.copies && i < c.length;
    ASSERT_EQ(back[i], inside ? source[i] : 0xEE) << c.name << " at byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtendedMemoryMove,
                         ::testing::Values(MoveCase{"odd", 0, 7, true}, MoveCase{"zero", 0, 0, false},
                                           MoveCase{"whole block", 0, 2048, true},
                                           MoveCase{"to the last byte", 2047, 1, true},
                                           MoveCase{"one past the end", 2047, 2, false},
                                           MoveCase{"offset past the end", 2049, 1, false},
                                           MoveCase{"past the buffer", 0, 4097, false}),
                         [](const ::testing::TestParamInfo<MoveCase>& param) {
                           std::string name = param.param.name;
                           for (char& ch : name) {
                             if (ch == ' ') {
                               ch = '_';
                             }
                           }
                           return name;
                         });

TEST(ExtendedMemory, MoveBetweenBlocksAndWithinOne) {
  ExtendedMemory xms(4);
  const uint16_t a = xms.XmsAllocate(1);
  const uint16_t b = xms.XmsAllocate(1);
  const std::array<uint8_t, 5> bytes{9, 8, 7, 6, 5};
  xms.XmsMove(ToBlock(a, 0, bytes, 5));

  format::MoveRecord blockToBlock;
  blockToBlock.length = 5;
  blockToBlock.sourceHandle = a;
  blockToBlock.destHandle = b;
  blockToBlock.destOffset = 100;
  xms.XmsMove(blockToBlock);

  // Runs after the move to b, because it overwrites bytes 2 to 4 of its own source. A plain
  // forward byte loop would read what it had just written and give 9 8 9 8 9 8 9; the expected 9 8
  // 9 8 7 6 5 needs a copy that handles overlap.
  format::MoveRecord overlapping = blockToBlock;  // within a: bytes 0..4 to 2..6
  overlapping.destHandle = a;
  overlapping.destOffset = 2;
  xms.XmsMove(overlapping);

  std::array<uint8_t, 7> fromA{};
  std::array<uint8_t, 5> fromB{};
  xms.XmsMove(FromBlock(a, 0, fromA, 7));
  xms.XmsMove(FromBlock(b, 100, fromB, 5));
  EXPECT_EQ(fromB, bytes);
  EXPECT_EQ(fromA, (std::array<uint8_t, 7>{9, 8, 9, 8, 7, 6, 5}));
}

TEST(ExtendedMemory, InjectedFailuresHitTheNextAllocations) {
  ExtendedMemory xms(100);
  xms.FailAllocations(1);
  // Refused with all 100 KB free. That uses up the one injected failure, so the same request
  // succeeds on the next line.
  EXPECT_EQ(xms.BlockSize(xms.XmsAllocate(1)), 0U);
  EXPECT_NE(xms.BlockSize(xms.XmsAllocate(1)), 0U);
}

}  // namespace
}  // namespace dovrel::store
