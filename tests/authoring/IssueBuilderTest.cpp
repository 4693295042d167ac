// The data-file builder and the entry layouts: the file's head and streams,
// each exploded entry's bytes at their offsets, the text tags and page marks,
// the refusals, the test hooks, and the readers' round trips.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "authoring/IssueBuilder.h"
#include "authoring/IssueEntries.h"
#include "authoring/SpriteRle.h"
#include "format/LittleEndian.h"
#include "store/Explode.h"
#include "support/IssueFixtures.h"

namespace dovrel::authoring {
namespace {

using Bytes = std::vector<uint8_t>;

// Explodes a stream with our decoder; nullopt if it does not decode.
std::optional<Bytes> ExplodeAll(std::span<const uint8_t> stream) {
  // Pieces are gathered here as they are decoded. A stream that fails part way gives nullopt and
  // its partial output is dropped, so no caller compares half an entry.
  Bytes out;
  size_t at = 0;
  auto work = std::make_unique<std::array<uint8_t, store::kExplodeWorkAreaSize>>();
  const store::ExplodeStatus status = store::Explode(
      [&](std::span<uint8_t> buffer) {
        // The input is handed over in pieces no larger than the decoder's buffer. Once at reaches
        // the stream's end n is 0, so the callback copies nothing and reports no bytes. The count
        // returned is 16 bits wide, so a piece must stay below 65536 bytes.
        const size_t n = std::min(buffer.size(), stream.size() - at);
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), n, buffer.begin());
        at += n;
        return static_cast<uint16_t>(n);
      },
      [&](std::span<const uint8_t> piece) { out.insert(out.end(), piece.begin(), piece.end()); }, *work);
  if (status != store::ExplodeStatus::kOk) {
    return std::nullopt;
  }
  return out;
}

TEST(IssueBuilder, TheFileIsHeadThenEveryStreamBackToBack) {
  const IssueContent content = testing::SmallIssue();
  const BuiltIssue built = BuildIssue(content);
  const Bytes& file = built.file;

  // The head is 3 magic bytes, a directory of 1750 and a font of 4096, which makes 5849. The
  // assertion ends the test here on a shorter file, since the fixed spans below need those bytes
  // to exist.
  ASSERT_GE(file.size(), 5849U);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 3), "DV3");
  const format::DataDirectory d = format::ParseDirectory(std::span<const uint8_t>(file).subspan<3, 1750>());
  // The directory read from the file and the one BuildIssue returns are compared as serialized
  // bytes, so a difference in anything the file stores shows up.
  EXPECT_EQ(format::SerializeDirectory(d), format::SerializeDirectory(built.directory));
  // The font starts right after the directory, at 3 + 1750 = 1753.
  EXPECT_TRUE(std::equal(content.font.begin(), content.font.end(), file.begin() + 1753));
  EXPECT_EQ(d.pictureCount, 3);
  EXPECT_EQ(d.galleryCount, 12);
  EXPECT_EQ(d.textCount, 3);
  EXPECT_EQ(d.textLeft, content.textLeft);
  EXPECT_EQ(d.textTop, content.textTop);

  // Loading order, each stream right after the one before, each one
  // exploding to its entry's bytes; totalSize is their sum.
  ASSERT_EQ(built.entries.size(), 1U + 3 + 12 + 3);
  // The offsets are gathered in the order of built.entries, so that index e means the same entry
  // in both: 0 is the sprite bank, 1 to 3 the pictures, 4 to 15 the galleries and 16 to 18 the
  // texts. The directory's accessors count from 1.
  const std::vector<uint32_t> recordOffsets = [&] {
    std::vector<uint32_t> offsets = {d.spriteBank.offset};
    for (int n = 1; n <= 3; ++n) {
      offsets.push_back(d.Picture(n).offset);
    }
    for (int n = 1; n <= 12; ++n) {
      offsets.push_back(d.GalleryEntry(n).offset);
    }
    for (int n = 1; n <= 3; ++n) {
      offsets.push_back(d.Text(n).offset);
    }
    return offsets;
  }();
  uint64_t next = 5849;
  uint64_t total = 0;
  for (size_t e = 0; e < built.entries.size(); ++e) {
    const BuiltEntry& entry = built.entries[e];
    SCOPED_TRACE(EntryName(entry.id));
    EXPECT_EQ(entry.fileOffset, next);
    EXPECT_EQ(recordOffsets[e], entry.fileOffset);
    // Just the entry's own streamSize bytes are offered, so a size that is too small cannot be
    // hidden by the bytes of the next stream.
    const auto exploded =
        ExplodeAll(std::span<const uint8_t>(file).subspan(entry.fileOffset, entry.streamSize));
    // The optional must hold a value before the next line dereferences it.
    ASSERT_TRUE(exploded);
    EXPECT_EQ(*exploded, entry.exploded);
    // The file position moves on by the packed size, the total by the unpacked one.
    next += entry.streamSize;
    total += entry.exploded.size();
  }
  // Nothing may follow the last stream. Together with the offsets checked in the loop this leaves
  // no gap and no trailing bytes.
  EXPECT_EQ(next, file.size());
  EXPECT_EQ(d.totalSize, total);

  // The entries are what their content says.
  EXPECT_EQ(built.entries[0].id, kSpriteBankEntry);
  EXPECT_EQ(built.entries[1].exploded, PictureBytes(content.pictures[0]));
  // Entry 4 is the first gallery. A gallery record has a fixed size however few pages it has: 32 +
  // 16 × 30 × 86 = 41312.
  EXPECT_EQ(built.entries[4].exploded.size(), 41312U);
  EXPECT_EQ(built.entries[16].exploded, TextEntryBytes(content.texts[0]));
}

TEST(IssueBuilder, EachEntryUsesItsOwnImplodeOptions) {
  IssueContent content;
  content.spriteBankImplode = {LiteralCoding::kAscii, 1024};
  // Gallery 1 keeps the default options between two entries that set their own, so options carried
  // over from the entry before would show in its header.
  content.galleries.resize(2);
  content.galleries[1].implode = {LiteralCoding::kBinary, 2048};
  const BuiltIssue built = BuildIssue(content);
  // An imploded stream opens with its literal coding, 0 for binary and 1 for ASCII, and then gives
  // the dictionary size as a power of two less 6: 1024 is 2 to the 10th and gives 4, 4096 gives 6.
  const auto header = [&](size_t e) {
    const BuiltEntry& entry = built.entries[e];
    return std::pair<int, int>(built.file[entry.fileOffset], built.file[entry.fileOffset + 1]);
  };
  EXPECT_EQ(header(0), std::pair(1, 4));  // ASCII, 1024
  EXPECT_EQ(header(1), std::pair(0, 6));  // the default: binary, 4096
  EXPECT_EQ(header(2), std::pair(0, 5));  // binary, 2048
}

TEST(IssueBuilder, RecordsKeepTheirReservedBytesAndThoseBeyondTheCountsTheirOffsets) {
  IssueContent content;
  // With one picture, record 0 belongs to a loaded entry and record 1 does not. No texts are
  // given, so text record 2 must keep its offset too.
  content.pictures.resize(1);
  content.spriteBankRecord.reserved = {1, 2, 3, 4, 5, 6, 7, 8};
  content.pictureRecords[0] = {{9, 9, 9, 9, 9, 9, 9, 9}, 12345};  // loaded: its offset is replaced
  content.pictureRecords[1] = {{7, 7, 7, 7, 7, 7, 7, 7}, 54321};  // beyond the count: kept
  content.textRecords[2].offset = 999;
  const BuiltIssue built = BuildIssue(content);
  EXPECT_EQ(built.directory.spriteBank.reserved, content.spriteBankRecord.reserved);
  EXPECT_EQ(built.directory.pictures[0].reserved, content.pictureRecords[0].reserved);
  // Entry 0 is the sprite bank, so picture 1 is entry 1 and its record must hold that stream's
  // offset in place of 12345.
  EXPECT_EQ(built.directory.pictures[0].offset, built.entries[1].fileOffset);
  EXPECT_EQ(built.directory.pictures[1].reserved, content.pictureRecords[1].reserved);
  EXPECT_EQ(built.directory.pictures[1].offset, 54321U);
  EXPECT_EQ(built.directory.texts[2].offset, 999U);
}

TEST(IssueBuilder, HooksBuildFilesTheContentCannotExpress) {
  IssueContent content;
  content.galleries.resize(3);
  BuildOptions options;
  // This hook replaces a gallery's bytes and may give it a size the layout never has, here 5000 in
  // place of 41312.
  options.exploded[GalleryEntry(1)] = Bytes(5000, 0xAB);
  // A stream given here goes into the file unchanged, together with the size it claims to explode
  // to. The 777 need not match the three bytes.
  options.streams[GalleryEntry(2)] = {{0x00, 0x06, 0x55}, 777};
  options.magic = {'X', 'Y', 'Z'};
  uint32_t seenGallery3 = 0;
  // What the patch changes reaches built.directory, while built.entries still holds the three
  // galleries. The lambda writes to a local variable, which must live until the last build that
  // uses these options.
  options.patchDirectory = [&](format::DataDirectory& d) {
    seenGallery3 = d.GalleryEntry(3).offset;  // the finished offsets are there
    d.galleryCount = 99;
  };
  // The cut shortens the file but not the bookkeeping: the entries and totalSize checked below
  // still describe the whole build.
  options.truncateTo = 6000;
  const BuiltIssue built = BuildIssue(content, options);

  EXPECT_EQ(std::string(built.file.begin(), built.file.begin() + 3), "XYZ");
  EXPECT_EQ(built.file.size(), 6000U);
  EXPECT_EQ(built.directory.galleryCount, 99);
  EXPECT_EQ(seenGallery3, built.entries[3].fileOffset);
  EXPECT_EQ(built.entries[1].exploded, Bytes(5000, 0xAB));
  // The raw stream lies as it is, and counts what it says.
  EXPECT_EQ(built.entries[2].streamSize, 3U);
  EXPECT_TRUE(built.entries[2].exploded.empty());
  // The terms are the default bank, which is an index of 202 bytes with no sprite data, the 5000
  // replaced bytes, the claimed 777 and the untouched gallery 3.
  EXPECT_EQ(built.directory.totalSize, 202U + 5000 + 777 + 41312);
  // The raw stream's bytes are looked up in a second build with the same hooks but no cut, so that
  // the range read lies inside the file wherever the stream before it ends.
  const BuiltIssue whole = BuildIssue(content, [&] {
    BuildOptions o = options;
    o.truncateTo.reset();
    return o;
  }());
  EXPECT_EQ(Bytes(whole.file.begin() + whole.entries[2].fileOffset,
                  whole.file.begin() + whole.entries[2].fileOffset + 3),
            (Bytes{0x00, 0x06, 0x55}));
}

TEST(IssueBuilder, GalleryRecordLayout) {
  Gallery gallery;
  gallery.pages.resize(30);
  gallery.pages[0].lines = {"first", "", "third"};
  // Page 30 is filled to its 16 lines, so that the very last slot of the record is used. A line of
  // 85 characters and its length byte fill a slot of 86.
  gallery.pages[29].lines = std::vector<std::string>(16, std::string(85, 'z'));
  gallery.pages[29].lines[15] = "last";
  // An explicit lineCount is written as it stands, even though this page has no lines and 20 is
  // more than the 16 it has room for. Page 1 sets none and gets the number of its lines, 3.
  gallery.pages[1].lineCount = 20;
  const Bytes bytes = GalleryBytes(gallery);
  ASSERT_EQ(bytes.size(), 41312U);
  // The record opens with a 16-bit page count, followed by one line count for each of 30 pages,
  // which is why the lines start at 32.
  EXPECT_EQ(format::ReadU16(bytes, 0), 30);
  EXPECT_EQ(bytes[2], 3);    // page 1's count at 1 + 1
  EXPECT_EQ(bytes[3], 20);   // page 2's explicit count
  EXPECT_EQ(bytes[31], 16);  // page 30's
  // Line i of page p at 32 + 2580 (i - 1) + 86 (p - 1).
  EXPECT_EQ(bytes[32], 5);
  EXPECT_EQ(std::string(bytes.begin() + 33, bytes.begin() + 38), "first");
  // Slots are grouped by line and not by page: the next line of the same page is 30 × 86 = 2580
  // bytes on, while the same line of the next page is 86 on. An empty line is a length byte of 0.
  EXPECT_EQ(bytes[32 + 2580], 0);
  EXPECT_EQ(bytes[32 + 2 * 2580], 5);
  EXPECT_EQ(std::string(bytes.begin() + 32 + 2 * 2580 + 1, bytes.begin() + 32 + 2 * 2580 + 6), "third");
  EXPECT_EQ(bytes[32 + 86 * 29], 85);
  // The last slot starts at 32 + 38700 + 2494 = 41226 and ends exactly with the record.
  const size_t last = 32 + 2580 * 15 + 86 * 29;
  EXPECT_EQ(last + 86, 41312U);
  EXPECT_EQ(bytes[last], 4);
  // After the length byte and the four letters, 86 - 5 = 81 bytes of the slot remain before the
  // end.
  EXPECT_EQ(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(last) + 1, bytes.end() - 81), "last");
  // The rest of a slot is zero.
  EXPECT_TRUE(std::all_of(bytes.begin() + 38, bytes.begin() + 32 + 86, [](uint8_t b) { return b == 0; }));

  EXPECT_EQ(ParseGallery(bytes).pages, gallery.pages);
}

TEST(IssueBuilder, TextEntryTagsAndPageMarks) {
  TextEntry text;
  for (int b = 1; b <= 5; ++b) {
    Paragraph paragraph;
    paragraph.lines = {"p" + std::to_string(b), "hidden", "line"};
    paragraph.links[1] = static_cast<uint16_t>(10 + b);
    // Link 1 checks the place of an inner link, and link 10 that of the last of eleven.
    paragraph.links[10] = 0xBEEF;
    // Paragraphs 3 and 5 open pages, which gives three pages: blocks 1 and 2, blocks 3 and 4, and
    // block 5 alone.
    paragraph.newPage = b == 3 || b == 5;
    text.paragraphs.push_back(paragraph);
  }
  const Bytes bytes = TextEntryBytes(text);
  // The head is a page count of 2 bytes and four marks of 4 bytes, so 18. The sixth block is the
  // terminator after the five paragraphs.
  ASSERT_EQ(bytes.size(), 18U + 998 * 6);
  EXPECT_EQ(format::ReadU16(bytes, 0), 3);
  // Block b has tag b; mark k is the tag of page k's first block.
  EXPECT_EQ(format::ReadU32(bytes, 2), 1U);
  EXPECT_EQ(format::ReadU32(bytes, 6), 3U);
  EXPECT_EQ(format::ReadU32(bytes, 10), 5U);
  // There is no fourth page, so its mark stays 0.
  EXPECT_EQ(format::ReadU32(bytes, 14), 0U);
  for (size_t b = 0; b < 6; ++b) {
    SCOPED_TRACE("block " + std::to_string(b + 1));
    // A block has twelve line slots of 81 bytes, which take 972, then eleven 16-bit links up to
    // 994, and last the 32-bit tag of the next block up to 998.
    const size_t block = 18 + 998 * b;
    // Block 5 points on to the terminator with tag 6, and the terminator itself holds 0.
    EXPECT_EQ(format::ReadU32(bytes, block + 994), b < 5 ? b + 2 : 0);
    EXPECT_EQ(bytes[block], b < 5 ? 2 : 0);  // the terminator's slot 0 is empty
  }
  EXPECT_EQ(std::string(bytes.begin() + 18 + 81 + 1, bytes.begin() + 18 + 81 + 7), "hidden");
  // Link n lies at 972 + 2n. Link 1 of the first paragraph is 10 + 1 = 11, and link 10 ends where
  // the next block's tag begins.
  EXPECT_EQ(format::ReadU16(bytes, 18 + 972 + 2), 11);
  EXPECT_EQ(format::ReadU16(bytes, 18 + 972 + 20), 0xBEEF);

  EXPECT_EQ(ParseTextEntry(bytes).paragraphs, text.paragraphs);
}

TEST(IssueBuilder, AnEmptyTextIsOneTerminatorBlockOnOnePage) {
  const Bytes bytes = TextEntryBytes(TextEntry{});
  ASSERT_EQ(bytes.size(), 18U + 998);
  EXPECT_EQ(format::ReadU16(bytes, 0), 1);
  // Page 1 exists even without paragraphs, so its mark names block 1, which here is the
  // terminator.
  EXPECT_EQ(format::ReadU32(bytes, 2), 1U);
  EXPECT_TRUE(std::all_of(bytes.begin() + 6, bytes.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(ParseTextEntry(bytes).paragraphs.empty());
}

TEST(IssueBuilder, SpriteBankIndexAndData) {
  std::array<Sprite, kIssueSprites> sprites = DefaultSprites();
  // The same 4 × 2 image goes in once for each kind, since the last field picks the coding: false
  // gives a band frame, whose run of six crosses the row end, and true a transparent sprite, whose
  // run is split into 4 and 2.
  sprites[0] = {4, 2, {5, 5, 5, 5, 5, 5, 1, 2}, false};
  sprites[12] = {4, 2, {5, 5, 5, 5, 5, 5, 1, 2}, true};
  sprites[18] = {0, 7, {}, true};  // no pixels, lastRow 6
  const BuiltSpriteBank bank = BuildSpriteBank(sprites, 0xCAFE);
  const Bytes band = {0xC6, 5, 1, 2};
  const Bytes transparent = {0xC4, 5, 0xC2, 5, 1, 2};
  ASSERT_EQ(bank.bytes.size(), 202 + band.size() + transparent.size());
  EXPECT_EQ(format::ReadU16(bank.bytes, 0), 0xCAFE);
  EXPECT_EQ(bank.index.spriteOffset[0], 0U);
  EXPECT_EQ(bank.index.packedSize[0], 4);
  EXPECT_EQ(bank.index.spriteWidth[0], 4);
  EXPECT_EQ(bank.index.lastRow[0], 1);
  // A sprite without data still gets the offset where its data would begin. Sprites 1 to 11
  // therefore share offset 4 with sprite 12, which has data, and those from 13 on stand at 4 + 6 =
  // 10.
  for (size_t s = 1; s <= 12; ++s) {
    EXPECT_EQ(bank.index.spriteOffset[s], 4U);
  }
  EXPECT_EQ(bank.index.packedSize[12], 6);
  for (size_t s = 13; s < 20; ++s) {
    EXPECT_EQ(bank.index.spriteOffset[s], 10U);
  }
  EXPECT_EQ(bank.index.spriteWidth[18], 0);
  EXPECT_EQ(bank.index.lastRow[18], 6);
  // Sprite offsets count from the end of the 202-byte index, so offset 0 is byte 202 of the bank
  // and offset 4 is byte 206.
  EXPECT_EQ(Bytes(bank.bytes.begin() + 202, bank.bytes.begin() + 206), band);
  EXPECT_EQ(Bytes(bank.bytes.begin() + 206, bank.bytes.end()), transparent);

  const ParsedSpriteBank parsed = ParseSpriteBank(bank.bytes);
  EXPECT_EQ(parsed.unnamed, 0xCAFE);
  EXPECT_EQ(parsed.sprites[0], sprites[0]);
  EXPECT_EQ(parsed.sprites[12], sprites[12]);
  EXPECT_EQ(parsed.sprites[18], sprites[18]);
  // Building again from what was read must give the same bytes, which also covers the sprites not
  // compared above.
  EXPECT_EQ(BuildSpriteBank(parsed.sprites, parsed.unnamed).bytes, bank.bytes);
}

TEST(IssueBuilder, TheReadersGiveBackTheWholeSmallIssue) {
  const IssueContent content = testing::SmallIssue();
  const BuiltIssue built = BuildIssue(content);
  // The readers are given the entries' exploded bytes and not the file, so a failure below does
  // not come from offsets or imploding.
  const ParsedSpriteBank bank = ParseSpriteBank(built.entries[0].exploded);
  EXPECT_EQ(bank.sprites, content.sprites);
  for (size_t n = 0; n < 3; ++n) {
    const Picture picture = ParsePicture(built.entries[1 + n].exploded);
    EXPECT_EQ(picture.palette, content.pictures[n].palette);
    EXPECT_EQ(picture.pixels, content.pictures[n].pixels);
  }
  for (size_t n = 0; n < 12; ++n) {
    EXPECT_EQ(ParseGallery(built.entries[4 + n].exploded).pages, content.galleries[n].pages);
  }
  for (size_t n = 0; n < 3; ++n) {
    EXPECT_EQ(ParseTextEntry(built.entries[16 + n].exploded).paragraphs, content.texts[n].paragraphs);
  }
}

TEST(IssueBuilder, ReadersFindPagesAsTheViewerDoes) {
  TextEntry text;
  for (int b = 1; b <= 3; ++b) {
    Paragraph paragraph;
    paragraph.lines = {"p"};
    text.paragraphs.push_back(paragraph);
  }
  // No paragraph has newPage set, so the builder writes a single page. The page count and marks
  // are then edited by hand.
  Bytes bytes = TextEntryBytes(text);
  // pageCount 2, mark 2 = the tag block 1's next holds: page 2 opens at block 2.
  format::WriteU16(bytes, 0, 2);
  format::WriteU32(bytes, 6, 2);
  // A next of 0 never opens a page, whatever a mark holds.
  format::WriteU32(bytes, 18 + 998 + 994, 0);
  // Mark 3 now equals block 2's next, both being 0, and yet block 3 must not open a page.
  format::WriteU32(bytes, 10, 0);
  const TextEntry parsed = ParseTextEntry(bytes);
  // The zeroed next does not end the text either: the reader still goes on to the third block.
  ASSERT_EQ(parsed.paragraphs.size(), 3U);
  EXPECT_FALSE(parsed.paragraphs[0].newPage);
  EXPECT_TRUE(parsed.paragraphs[1].newPage);
  EXPECT_FALSE(parsed.paragraphs[2].newPage);
}

TEST(IssueBuilder, ReadersRefuseBytesThatAreNotAnEntry) {
  // 41311 and 17, like 201 for the bank below, are one byte short of what the reader needs: a
  // whole gallery record, the head of a text, the index of a bank.
  EXPECT_THROW(ParseGallery(Bytes(41311)), EntryParseError);
  EXPECT_THROW(ParsePicture(Bytes(307967)), EntryParseError);
  EXPECT_THROW(ParseTextEntry(Bytes(17)), EntryParseError);
  // Blocks without a terminator.
  Bytes text = TextEntryBytes(TextEntry{{Paragraph{{"x"}, {}, false}}, {}});
  // One paragraph makes two blocks. Cutting at 18 + 998 = 1016 bytes keeps the paragraph and drops
  // the terminator, so the size still comes out at whole blocks.
  text.resize(18 + 998);
  EXPECT_THROW(ParseTextEntry(text), EntryParseError);
  // A sprite whose data reaches past the bank's end.
  std::array<Sprite, kIssueSprites> sprites = DefaultSprites();
  // Three different pixels below C0h are coded as three literal bytes, so the bank is 202 + 3
  // bytes long. Once the last byte is gone the index still claims three.
  sprites[4] = {3, 1, {1, 2, 3}, false};
  Bytes bank = BuildSpriteBank(sprites, 0).bytes;
  bank.pop_back();
  EXPECT_THROW(ParseSpriteBank(bank), EntryParseError);
  EXPECT_THROW(ParseSpriteBank(Bytes(201)), EntryParseError);
}

// Each row holds one way to spoil the content or options. The message must contain mentions, so a
// refusal for some other reason does not pass.
struct RefusalRow {
  std::string name;
  std::function<void(IssueContent&, BuildOptions&)> spoil;
  std::string mentions;  // the message names what does not fit
};

class IssueBuilderRefuses : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(IssueBuilderRefuses, ContentThatDoesNotFitTheFormat) {
  const RefusalRow& row = GetParam();
  IssueContent content;
  // One picture, one gallery and one text exist beforehand, so that a row can change element 0
  // without making it first.
  content.pictures.resize(1);
  content.galleries.resize(1);
  content.texts.resize(1);
  BuildOptions options;
  row.spoil(content, options);
  // The exception is caught by hand because its message is checked as well as its type. FAIL
  // reports content that was built without a refusal.
  try {
    BuildIssue(content, options);
    FAIL() << "built";
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find(row.mentions), std::string::npos) << error.what();
  }
}

// Builds a paragraph from its lines alone, leaving links and newPage at their defaults.
Paragraph Lines(std::vector<std::string> lines) {
  Paragraph paragraph;
  paragraph.lines = std::move(lines);
  return paragraph;
}

INSTANTIATE_TEST_SUITE_P(
    Table, IssueBuilderRefuses,
    ::testing::Values(
        RefusalRow{"FortyOnePictures", [](IssueContent& c, BuildOptions&) { c.pictures.resize(41); },
                   "41 pictures"},
        RefusalRow{"AHundredAndOneGalleries", [](IssueContent& c, BuildOptions&) { c.galleries.resize(101); },
                   "101 galleries"},
        RefusalRow{"FourTexts", [](IssueContent& c, BuildOptions&) { c.texts.resize(4); }, "4 texts"},
        RefusalRow{"PictureOfTheWrongSize",
                   [](IssueContent& c, BuildOptions&) { c.pictures[0].pixels.resize(10); }, "picture 1"},
        RefusalRow{"ThirtyOnePages", [](IssueContent& c, BuildOptions&) { c.galleries[0].pages.resize(31); },
                   "gallery 1"},
        RefusalRow{"SeventeenLines",
                   [](IssueContent& c, BuildOptions&) {
                     // A gallery page has 16 line slots, so a 17th line would lie beyond the
                     // record.
                     c.galleries[0].pages.resize(1);
                     c.galleries[0].pages[0].lines.resize(17);
                   },
                   "17 lines"},
        RefusalRow{"AGalleryLineOf86",
                   [](IssueContent& c, BuildOptions&) {
                     // With its length byte this line would need 87 bytes in a slot of 86.
                     c.galleries[0].pages.resize(1);
                     c.galleries[0].pages[0].lines = {std::string(86, 'a')};
                   },
                   "86 characters"},
        RefusalRow{
            "ATextLineOf81",
            [](IssueContent& c, BuildOptions&) { c.texts[0].paragraphs = {Lines({std::string(81, 'a')})}; },
            "81 characters"},
        RefusalRow{"ThirteenSlots",
                   [](IssueContent& c, BuildOptions&) {
                     // A block has twelve line slots, and a thirteenth would run into the links at
                     // 972.
                     c.texts[0].paragraphs = {Lines(std::vector<std::string>(13, "a"))};
                   },
                   "13 lines"},
        RefusalRow{"AnEmptyFirstLine",
                   [](IssueContent& c, BuildOptions&) {
                     // An empty first slot is what the terminator has, so such a paragraph could
                     // be taken for the end of the text. The message counts paragraphs from 1.
                     c.texts[0].paragraphs = {Lines({"a"}), Lines({"", "b"})};
                   },
                   "paragraph 2"},
        RefusalRow{"FivePages",
                   [](IssueContent& c, BuildOptions&) {
                     // The head has room for four page marks. The first paragraph opens page 1 in
                     // any case, so five flagged paragraphs make 5 pages and not 6.
                     for (int b = 0; b < 5; ++b) {
                       c.texts[0].paragraphs.push_back(Lines({"a"}));
                       c.texts[0].paragraphs.back().newPage = true;
                     }
                   },
                   "5 pages"},
        RefusalRow{"SpritePixelsNotWidthTimesRows",
                   [](IssueContent& c, BuildOptions&) {
                     // 10 × 2 needs 20 pixels and 19 are given. Index 6 is sprite 7 in the
                     // message.
                     c.sprites[6] = {10, 2, Bytes(19), false};
                   },
                   "sprite 7"},
        RefusalRow{"SpriteCodeBeyond16Bits",
                   [](IssueContent& c, BuildOptions&) {
                     // Neighbouring pixels alternate between 0 and 1, so there are no runs and
                     // every pixel costs one byte: 640 × 110 = 70400, more than the 65535 that a
                     // 16-bit packed size can hold.
                     Sprite noise{640, 110, Bytes(640 * 110), true};
                     for (size_t i = 0; i < noise.pixels.size(); ++i) {
                       noise.pixels[i] = static_cast<uint8_t>(i % 2);
                     }
                     c.sprites[13] = noise;
                   },
                   "sprite 14"},
        RefusalRow{"ExplodedBytesForAMissingEntry",
                   [](IssueContent&, BuildOptions& o) { o.exploded[GalleryEntry(2)] = {}; }, "gallery 2"},
        RefusalRow{"AStreamForAMissingEntry",
                   [](IssueContent&, BuildOptions& o) { o.streams[TextEntryId(0)] = {}; }, "text 0"}),
    [](const ::testing::TestParamInfo<RefusalRow>& test) { return test.param.name; });

}  // namespace
}  // namespace dovrel::authoring
