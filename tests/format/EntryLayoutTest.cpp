// Every field of the gallery record and of the text entry at its own offset,
// in literal numbers: the viewer's readers take exactly those bytes, and the
// builder's writers put exactly those bytes there.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "authoring/IssueEntries.h"
#include "format/Gallery.h"
#include "format/TextBlock.h"

namespace dovrel::format {
namespace {

// A gallery line: its length byte, the characters after it.
struct GalleryLineCase {
  std::string name;
  uint32_t line;
  uint32_t page;
  size_t offset;
};

void PrintTo(const GalleryLineCase& c, std::ostream* os) {
  *os << c.name;
}

class GalleryLineLayout : public ::testing::TestWithParam<GalleryLineCase> {};

TEST_P(GalleryLineLayout, TheReaderAndTheWriterUseTheSameBytes) {
  const GalleryLineCase& c = GetParam();
  EXPECT_EQ(GalleryLineAt(c.line, c.page), c.offset);

  Gallery gallery;
  gallery.bytes[c.offset] = 3;
  gallery.bytes[c.offset + 1] = 'a';
  gallery.bytes[c.offset + 2] = 'b';
  gallery.bytes[c.offset + 3] = 'c';
  EXPECT_EQ(gallery.Line(c.line, c.page), "abc");

  authoring::Gallery content;
  content.pages.resize(c.page);
  content.pages[c.page - 1].lines.resize(c.line);
  content.pages[c.page - 1].lines[c.line - 1] = "abc";
  const std::vector<uint8_t> bytes = authoring::GalleryBytes(content);
  ASSERT_EQ(bytes.size(), 41312U);
  EXPECT_EQ(bytes[c.offset], 3);
  EXPECT_EQ(bytes[c.offset + 3], 'c');
}

INSTANTIATE_TEST_SUITE_P(Lines, GalleryLineLayout,
                         ::testing::Values(GalleryLineCase{"Line1Page1", 1, 1, 32},
                                           GalleryLineCase{"Line1Page2", 1, 2, 118},
                                           GalleryLineCase{"Line2Page1", 2, 1, 2612},
                                           GalleryLineCase{"Line16Page30", 16, 30, 41226}),
                         [](const ::testing::TestParamInfo<GalleryLineCase>& test) {
                           return test.param.name;
                         });

TEST(GalleryLayout, PageCountAndLineCountsAtTheirOffsets) {
  Gallery gallery;
  gallery.bytes[0] = 0x34;
  gallery.bytes[1] = 0x12;
  gallery.bytes[2] = 5;   // page 1
  gallery.bytes[31] = 7;  // page 30
  EXPECT_EQ(gallery.pageCount(), 0x1234);
  EXPECT_EQ(gallery.LineCount(1), 5);
  EXPECT_EQ(gallery.LineCount(30), 7);
  EXPECT_EQ(gallery.LineCount(2), 0);
}

TEST(TextEntryLayout, PageHeaderFieldsAtTheirOffsets) {
  std::array<uint8_t, 18> bytes{};
  bytes[0] = 0x02;
  bytes[1] = 0x01;
  for (size_t k = 0; k < 4; ++k) {
    bytes[2 + 4 * k] = static_cast<uint8_t>(0x10 + k);
    bytes[5 + 4 * k] = 0xA0;
  }
  const PageHeader header = PageHeader::Parse(bytes);
  EXPECT_EQ(header.pageCount, 0x0102);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(header.pageMarks[k], 0xA0000010U + k) << "mark " << k + 1;
  }
}

TEST(TextEntryLayout, BlockFieldsAtTheirOffsets) {
  TextBlock block;
  block.bytes[0] = 1;  // slot 0
  block.bytes[1] = 'x';
  block.bytes[81 * 11] = 2;  // slot 11
  block.bytes[81 * 11 + 1] = 'y';
  block.bytes[81 * 11 + 2] = 'z';
  block.bytes[972] = 0x21;  // link word 0
  block.bytes[973] = 0x43;
  block.bytes[992] = 0x65;  // link word 10
  block.bytes[993] = 0x87;
  block.bytes[994] = 0x01;  // next
  block.bytes[997] = 0x80;
  EXPECT_EQ(block.Line(0), "x");
  EXPECT_EQ(block.Line(11), "yz");
  EXPECT_TRUE(block.SlotEmpty(1));
  EXPECT_EQ(block.Link(0), 0x4321);
  EXPECT_EQ(block.Link(10), 0x8765);
  EXPECT_EQ(block.StoredNext(), 0x80000001U);
}

TEST(TextEntryLayout, TheWriterPutsBlocksAfterTheHeader) {
  authoring::TextEntry text;
  text.paragraphs.resize(1);
  text.paragraphs[0].lines = {"title", "", "line"};
  text.paragraphs[0].links[1] = 0x0203;
  const std::vector<uint8_t> bytes = authoring::TextEntryBytes(text);
  // Header, one block, the terminator.
  ASSERT_EQ(bytes.size(), 18U + 2 * 998U);
  EXPECT_EQ(bytes[0], 1);            // pageCount
  EXPECT_EQ(bytes[2], 1);            // mark 1: the first block's tag
  EXPECT_EQ(bytes[18], 5);           // slot 0's length
  EXPECT_EQ(bytes[18 + 81 * 2], 4);  // slot 2's length
  EXPECT_EQ(bytes[18 + 972 + 2], 0x03);
  EXPECT_EQ(bytes[18 + 972 + 3], 0x02);
  EXPECT_EQ(bytes[18 + 994], 2);  // the terminator's tag
  EXPECT_EQ(bytes[18 + 998], 0);  // the terminator's slot 0 is empty
}

}  // namespace
}  // namespace dovrel::format
