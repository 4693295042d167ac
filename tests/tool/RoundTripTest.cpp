// unpack then pack: the same bytes for a file pack could have made, the
// same exploded entries for any other.

#include <gtest/gtest.h>

#include "ToolRunner.h"
#include "authoring/IssueBuilder.h"
#include "authoring/IssueEntries.h"
#include "codec/Cp866.h"
#include "codec/Png.h"
#include "format/LittleEndian.h"
#include "support/IssueFixtures.h"
#include "support/StormLib.h"

namespace dovrel::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// unpack IN into DIR/src, then pack it into DIR/out.dat; both must succeed.
Bytes UnpackThenPack(const TempDir& dir, const Bytes& original, std::string* packMessages = nullptr) {
  // The names in.dat, src and out.dat inside `dir` are part of what this helper offers: callers
  // look into src afterwards or pack it again. The checks are EXPECT because ASSERT cannot be used
  // in a function that returns a value.
  WriteBytes(dir / "in.dat", original);
  const ToolResult unpack = RunTool({"unpack", (dir / "in.dat").string(), "-o", (dir / "src").string()});
  EXPECT_EQ(unpack.exitCode, 0) << unpack.err;
  const ToolResult pack = RunTool({"pack", (dir / "src").string(), "-o", (dir / "out.dat").string()});
  EXPECT_EQ(pack.exitCode, 0) << pack.err;
  if (packMessages != nullptr) {
    *packMessages = pack.err;
  }
  // A missing output becomes empty bytes, so the caller's comparison fails in the normal way
  // instead of ReadBytes throwing.
  return std::filesystem::exists(dir / "out.dat") ? ReadBytes(dir / "out.dat") : Bytes{};
}

// Entries are paired by position, which works because ExplodeEntries lists both files in the same
// order. The sizes are asserted first, since the loop indexes both lists by the count of one.
void ExpectSameEntries(const Bytes& actual, const Bytes& expected) {
  const std::vector<ExplodedEntry> a = ExplodeEntries(actual);
  const std::vector<ExplodedEntry> e = ExplodeEntries(expected);
  ASSERT_EQ(a.size(), e.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].bytes, e[i].bytes) << authoring::EntryName(e[i].id);
  }
}

// Byte equality covers the streams and the directory too, not just the exploded entries.
TEST(RoundTrip, BuilderFileComesBackByteForByte) {
  TempDir dir;
  const Bytes original = authoring::BuildDataFile(SmallIssue());
  EXPECT_EQ(UnpackThenPack(dir, original), original);
  EXPECT_FALSE(std::filesystem::exists(dir / "src/keep")) << "a file pack could make needs no keep files";
}

// The deep search makes a file of the same entries.
TEST(RoundTrip, PackBestMakesTheSameEntries) {
  TempDir dir;
  const Bytes original = authoring::BuildDataFile(SmallIssue());
  const Bytes fast = UnpackThenPack(dir, original);
  // Packs the src folder that UnpackThenPack left behind, so both outputs come from the same
  // source and differ only by the option.
  const ToolResult best =
      RunTool({"pack", (dir / "src").string(), "-o", (dir / "best.dat").string(), "--best"});
  ASSERT_EQ(best.exitCode, 0) << best.err;
  const Bytes packed = ReadBytes(dir / "best.dat");
  // Without this check the test would also pass if the option were ignored.
  EXPECT_NE(packed, fast) << "--best made no difference";
  ExpectSameEntries(packed, fast);
}

// Everything the manifest holds beside the content: implode options,
// reserved bytes, records beyond the counts, the unnamed word, a totalSize
// above the content's, the text columns.
TEST(RoundTrip, DirectoryDetailsComeBackByteForByte) {
  authoring::IssueContent issue = SmallIssue();
  // The four settings go to sprites, picture 2, gallery 5 and text 3, as the vectors count from 0.
  // They mix both literal codings and all three dictionary sizes, so a setting lost on the way
  // changes the packed bytes.
  issue.spriteBankImplode = {authoring::LiteralCoding::kAscii, 1024};
  issue.pictures[1].implode = {authoring::LiteralCoding::kBinary, 2048};
  issue.galleries[4].implode = {authoring::LiteralCoding::kAscii, 4096};
  issue.texts[2].implode = {authoring::LiteralCoding::kAscii, 2048};
  issue.spriteBankRecord.reserved = {1, 2, 3, 4, 5, 6, 7, 8};
  issue.pictureRecords[0].reserved = {0xFF, 0, 0x80, 0, 0, 0, 0, 9};
  issue.pictureRecords[39] = {{0, 0, 0, 0, 0, 0, 0, 1}, 123456};  // beyond the count: kept as it is
  issue.galleryRecords[99].offset = 0xDEADBEEF;
  // The columns include 0 and 65535, the ends of the 16-bit range.
  issue.textLeft = {344, 0xFFFF, 7};
  issue.textTop = {100, 0, 65535};
  issue.spriteIndexUnnamed = 0xFFFF;
  authoring::BuildOptions options;
  // Adding to totalSize after it is worked out gives a value that cannot be had from the content,
  // so it must travel through the manifest.
  options.patchDirectory = [](format::DataDirectory& d) { d.totalSize += 4321; };
  const Bytes original = authoring::BuildDataFile(issue, options);
  TempDir dir;
  std::string messages;
  const Bytes packed = UnpackThenPack(dir, original, &messages);
  EXPECT_EQ(packed, original);
}

// An entry in bytes pack would not make itself: tags of its own choosing,
// bytes after line lengths, bytes after the entry.
Bytes ForeignText(const authoring::TextEntry& entry) {
  // Works on the finished entry: an 18-byte head with four tags at offsets 2, 6, 10 and 14, then
  // blocks of 998 bytes, each with a tag in its last four bytes.
  Bytes bytes = authoring::TextEntryBytes(entry);
  const size_t blocks = (bytes.size() - 18) / 998;
  // Head and block tags go through the same mapping, so two that were equal stay equal and the
  // links between blocks hold. Tag 1 becomes 0x5A0003E8 and tag 2 becomes 0x5A0007D0, while 0
  // stays 0.
  auto retag = [](uint32_t tag) { return tag == 0 ? 0U : tag * 1000U + 0x5A000000U; };
  for (size_t k = 0; k < 4; ++k) {
    format::WriteU32(bytes, 2 + 4 * k, retag(format::ReadU32(bytes, 2 + 4 * k)));
  }
  for (size_t b = 0; b < blocks; ++b) {
    const size_t at = 18 + 998 * b;
    format::WriteU32(bytes, at + 994, retag(format::ReadU32(bytes, at + 994)));
    // Slots are 81 bytes apart, so slot 5 starts at 405 in the block and this byte is at 475.
    bytes[at + 81 * 5 + 70] = 0xEE;  // after slot 5's length: never read
  }
  bytes.insert(bytes.end(), {1, 2, 3});
  return bytes;
}

// Replaces the exploded bytes of four entries and leaves the rest to the builder, so one file
// holds both entries that need a keep file and entries that do not. The vectors count from 0 and
// the entry ids from 1: galleries[2] is GalleryEntry(3).
Bytes ForeignContentFile() {
  const authoring::IssueContent issue = SmallIssue();
  authoring::BuildOptions options;
  Bytes gallery = authoring::GalleryBytes(issue.galleries[2]);
  gallery[format::kGallerySize - 1] = 0x77;  // line 16 of page 30, beyond the gallery's pages
  gallery[32 + 40] = 'x';                    // after line 1's length
  options.exploded[authoring::GalleryEntry(3)] = gallery;
  options.exploded[authoring::TextEntryId(1)] = ForeignText(issue.texts[0]);
  Bytes picture = authoring::PictureBytes(issue.pictures[2]);
  picture.push_back(42);
  options.exploded[authoring::PictureEntry(3)] = picture;
  authoring::BuiltSpriteBank bank = authoring::BuildSpriteBank(issue.sprites, issue.spriteIndexUnnamed);
  bank.bytes.insert(bank.bytes.end(), {9, 9, 9});
  options.exploded[authoring::kSpriteBankEntry] = bank.bytes;
  return authoring::BuildDataFile(issue, options);
}

// Only the exploded entries are compared, not the file's bytes. Gallery 1 stands for the untouched
// entries, which must get no keep file.
TEST(RoundTrip, ForeignEntriesComeBackExplodedTheSame) {
  TempDir dir;
  const Bytes original = ForeignContentFile();
  const Bytes packed = UnpackThenPack(dir, original);
  ExpectSameEntries(packed, original);
  for (const char* keep :
       {"keep/sprites.bin", "keep/picture-03.bin", "keep/gallery-003.bin", "keep/text-1.bin"}) {
    EXPECT_TRUE(std::filesystem::exists(dir / "src" / keep)) << keep;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "src/keep/gallery-001.bin"));
}

// Starts from a file whose gallery 3 has a keep file, then edits that gallery's text. The stale
// keep bytes must give way to the edited text, while the other entries still come back from
// theirs.
TEST(RoundTrip, AnEditedEntryIsBuiltAfreshAndTheOthersKept) {
  TempDir dir;
  const Bytes original = ForeignContentFile();
  WriteBytes(dir / "in.dat", original);
  ASSERT_EQ(RunTool({"unpack", (dir / "in.dat").string(), "-o", (dir / "src").string()}).exitCode, 0);
  std::string text = ReadText(dir / "src/galleries/003.txt");
  // The trip through code page 866 and back gives the spelling that unpack writes, so the search
  // does not depend on how this source file spells the line.
  const std::string old = codec::Cp866ToUtf8(codec::Cp866("Галерея 3, страница 1, строка 2"));
  ASSERT_NE(text.find(old), std::string::npos);
  text.replace(text.find(old), old.size(), "Новая строка");
  WriteText(dir / "src/galleries/003.txt", text);
  const ToolResult pack = RunTool({"pack", (dir / "src").string(), "-o", (dir / "out.dat").string()});
  ASSERT_EQ(pack.exitCode, 0) << pack.err;
  EXPECT_NE(pack.err.find("gallery 3: note: the source has changed since unpack"), std::string::npos)
      << pack.err;
  const std::vector<ExplodedEntry> packed = ExplodeEntries(ReadBytes(dir / "out.dat"));
  const std::vector<ExplodedEntry> before = ExplodeEntries(original);
  for (size_t i = 0; i < packed.size(); ++i) {
    if (packed[i].id == authoring::GalleryEntry(3)) {
      const authoring::Gallery gallery = authoring::ParseGallery(packed[i].bytes);
      EXPECT_EQ(gallery.pages[0].lines[1], codec::Cp866("Новая строка"));
      // ForeignContentFile put 'x' at this offset, so a 0 shows that the entry was not made by
      // patching the kept bytes.
      EXPECT_EQ(packed[i].bytes[32 + 40], 0) << "built afresh: no bytes after a line's length";
    } else {
      EXPECT_EQ(packed[i].bytes, before[i].bytes) << authoring::EntryName(packed[i].id);
    }
  }
}

// Every code page 866 code goes through the UTF-8 text files and back.
TEST(RoundTrip, AllCodesThroughTheTextFiles) {
  authoring::IssueContent issue = SmallIssue();
  std::string all;
  // The counter is an int because an 8-bit one would wrap and never reach 256.
  for (int c = 0; c < 256; ++c) {
    all.push_back(static_cast<char>(c));
  }
  authoring::GalleryPage& page = issue.galleries[0].pages[0];
  page.lines.clear();
  // Four lines of 64 hold the 256 codes and stay within the 85 characters of a gallery line.
  for (size_t k = 0; k < 4; ++k) {
    page.lines.push_back(all.substr(64 * k, 64));
  }
  // These lines would be misread if written plainly: blanks at the end, a closing bar, a text that
  // looks like a page marker, and a leading backslash. The glyph list below shows their written
  // forms, with a bar added at the end or a backslash in front.
  page.lines.push_back(codec::Cp866("ends in blanks  "));
  page.lines.push_back(codec::Cp866("ends in a bar|"));
  page.lines.push_back(codec::Cp866("=== not a page"));
  page.lines.push_back(codec::Cp866("\\ a backslash"));
  authoring::Paragraph& paragraph = issue.texts[1].paragraphs[0];
  // Codes 1 to 255 fill the first four lines, and code 0 opens the fifth. It is built with a
  // count, since a string literal would end at the zero.
  paragraph.lines = {all.substr(1, 63), all.substr(64, 64), all.substr(128, 64), all.substr(192, 64),
                     std::string(1, '\0') + "|  "};
  const Bytes original = authoring::BuildDataFile(issue);
  TempDir dir;
  EXPECT_EQ(UnpackThenPack(dir, original), original);

  const std::string gallery = ReadText(dir / "src/galleries/001.txt");
  for (const char* glyph : {"☺", "◙", "♪", "⌂", "АБВ", "░▒▓", "Ёё", "■\u00A0", "ends in blanks  |",
                            "ends in a bar||", "\\=== not a page", "\\\\ a backslash"}) {
    EXPECT_NE(gallery.find(glyph), std::string::npos) << glyph;
  }
  for (const char c : gallery) {
    // Bytes of UTF-8 above 0x7F can be negative as char and would fail the comparison with 0x20,
    // hence the cast. Line ends and code 0 are the control codes allowed to stand raw.
    const auto u = static_cast<unsigned char>(c);
    EXPECT_TRUE(u >= 0x20 || u == '\n' || u == 0) << "a raw control code " << static_cast<int>(u);
  }
}

// Stored palette values run from 0 to 63, those of the PNG from 0 to 255. Adding 127 before
// dividing by 255 rounds to the nearest: 2 gives 253 / 255 = 0, and 3 gives 316 / 255 = 1.
TEST(RoundTrip, PaletteColoursRoundToTheNearestDacValue) {
  TempDir dir;
  WriteBytes(dir / "in.dat", authoring::BuildDataFile(SmallIssue()));
  ASSERT_EQ(RunTool({"unpack", (dir / "in.dat").string(), "-o", (dir / "src").string()}).exitCode, 0);
  codec::IndexedResult picture = codec::ReadPngIndexed((dir / "src/pictures/02.png").string());
  ASSERT_EQ(picture.error, "");
  std::array<uint8_t, 768> palette{};
  // Red rises through all 256 values, green falls through them, and blue covers the lower half
  // twice over.
  for (size_t i = 0; i < 256; ++i) {
    palette[3 * i] = static_cast<uint8_t>(i);
    palette[3 * i + 1] = static_cast<uint8_t>(255 - i);
    palette[3 * i + 2] = static_cast<uint8_t>(i / 2);
  }
  // The indices go back as they were read, so the palette is the one thing changed.
  ASSERT_EQ(codec::WritePngIndexed((dir / "src/pictures/02.png").string(), 640, 480, picture.image.indices,
                                   palette),
            "");
  const ToolResult pack = RunTool({"pack", (dir / "src").string(), "-o", (dir / "out.dat").string()});
  ASSERT_EQ(pack.exitCode, 0) << pack.err;
  // Element 0 is the sprite bank, so element 2 is picture 2. Its first 768 bytes are the palette.
  const Bytes stored = ExplodeEntries(ReadBytes(dir / "out.dat"))[2].bytes;
  for (size_t i = 0; i < 768; ++i) {
    EXPECT_EQ(stored[i], (palette[i] * 63 + 127) / 255) << "palette byte " << i;
  }
}

// A stream cut short: unpack says so (exit 1) and writes what it recovered,
// without a keep file, so that pack builds the recovered content afresh.
TEST(RoundTrip, ADamagedEntryUnpacksAsFarAsItGoes) {
  const Bytes whole = authoring::BuildDataFile(SmallIssue());
  authoring::BuildOptions options;
  // Cutting the last 20 bytes of the file hits the stream of text 3 and leaves the earlier entries
  // whole.
  options.truncateTo = whole.size() - 20;
  TempDir dir;
  WriteBytes(dir / "in.dat", authoring::BuildDataFile(SmallIssue(), options));
  const ToolResult unpack = RunTool({"unpack", (dir / "in.dat").string(), "-o", (dir / "src").string()});
  EXPECT_EQ(unpack.exitCode, 1);
  EXPECT_NE(unpack.err.find(
                "in.dat: text 3: error: its stream is damaged or cut short; unpacked as far as it goes"),
            std::string::npos)
      << unpack.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "src/keep/text-3.bin"));
  // Four whole entries and the start of the fifth, whose link was lost.
  std::string text = ReadText(dir / "src/texts/3.txt");
  const std::string fourth = "* Раздел 3, статья 4\n[7]\n";
  // The search for a further heading starts after the fourth entry, so it can only match the
  // beginning of the fifth.
  const size_t at = text.find(fourth);
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_NE(text.find("* Раздел 3, статья ", at + fourth.size()), std::string::npos) << text;
  const std::vector<std::string> pack = {"pack", (dir / "src").string(), "-o", (dir / "out.dat").string()};
  // The recovered fifth entry has lost its link and counts as opening gallery 0, so pack must
  // refuse the source until a user has dealt with it.
  const ToolResult first = RunTool(pack);
  EXPECT_EQ(first.exitCode, 1);
  EXPECT_NE(
      first.err.find("texts/3.txt:17: text 3, page 1, paragraph 5, slot 0: error: the entry opens gallery 0"),
      std::string::npos)
      << first.err;
  // Cuts the text right after the fourth entry, as a user might, and the same command then
  // succeeds.
  WriteText(dir / "src/texts/3.txt", text.substr(0, at + fourth.size()));
  const ToolResult fixed = RunTool(pack);
  EXPECT_EQ(fixed.exitCode, 0) << fixed.err;
}

#ifdef DOVREL_HAVE_STORMLIB
TEST(RoundTrip, StormLibStreamsComeBackExplodedTheSame) {
  const authoring::IssueContent issue = SmallIssue();
  const authoring::BuiltIssue built = authoring::BuildIssue(issue);
  authoring::BuildOptions options;
  unsigned int setting = 0;
  for (const authoring::BuiltEntry& entry : built.entries) {
    // Type has a period of 2 and dictionary one of 3, so six entries in a row meet all six pairs.
    // Setting 1 gives type 1 with 2048, the "ascii 2048" sought in the manifest; setting 2 gives
    // type 0 with 4096, "binary 4096".
    const unsigned int type = setting % 2;
    const unsigned int dictionary = 1024U << (setting % 3);
    ++setting;
    options.streams[entry.id] = {StormImplode(entry.exploded, type, dictionary),
                                 static_cast<uint32_t>(entry.exploded.size())};
  }
  const Bytes original = authoring::BuildDataFile(issue, options);
  // Makes sure the streams really differ from the builder's own; otherwise the test would repeat
  // the plain round trip.
  ASSERT_NE(original, built.file);
  TempDir dir;
  const Bytes packed = UnpackThenPack(dir, original);
  ExpectSameEntries(packed, original);
  // Each entry keeps the literal coding and dictionary its stream had.
  const std::string manifest = ReadText(dir / "src/issue.txt");
  EXPECT_NE(manifest.find("implode = ascii 2048"), std::string::npos);
  EXPECT_NE(manifest.find("implode = binary 4096"), std::string::npos);
}
#endif

}  // namespace
}  // namespace dovrel::testing
