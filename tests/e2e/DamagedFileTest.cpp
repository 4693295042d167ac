// Damaged data files through the whole magazine, each with a visit of
// every screen: the file is refused with the loader's message (or, shorter
// than its head, with the run-time's disk-read error), or the magazine
// shows what the damaged content allows and ends in order. Either way no
// block stays allocated, the host never has to stop the program, and the
// visit stays within its bound of virtual time.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "authoring/IssueEntries.h"
#include "codec/Cp866.h"
#include "e2e/MagazineRun.h"
#include "e2e/VisitScript.h"
#include "format/LittleEndian.h"
#include "support/IssueFixtures.h"
#include "support/IssueVariants.h"

namespace dovrel::testing {
namespace {

using Bytes = std::vector<uint8_t>;
using authoring::EntryId;

enum class Outcome {
  kRuns,       // the magazine runs, every screen opens, the credits end it
  kDamaged,    // "0ШИБКА: Файл данных поврежден"
  kMemory,     // the extended-memory message
  kShortFile,  // the run-time's disk-read error, exit code 100
};

// The screens a run opens, by the notes they leave in the trace. Where the
// damage leaves nothing to click, the visit falls out of step (a right
// click meant for a viewer leaves the screen instead) and ends early.
std::vector<std::string> AllScreens() {
  return {" note reader page 1 of ", " note contents entry 2 ", " note contents entry 3 "};
}
std::vector<std::string> ReaderOnly() {
  return {" note reader page 1 of "};
}
std::vector<std::string> UpToContents2() {
  return {" note reader page 1 of ", " note contents entry 2 "};
}

struct DamageCase {
  std::string name;
  std::function<Bytes()> file;
  Outcome outcome;
  std::vector<std::string> traceHas = {};  // events the run must show besides the screens
  std::vector<std::string> screens = AllScreens();
};

void PrintTo(const DamageCase& damage, std::ostream* out) {
  *out << damage.name;
}

// --- building the damage ---

const Bytes& Whole() {
  return SmallBuilt().file;
}

Bytes Cut(size_t size) {
  return Bytes(Whole().begin(), Whole().begin() + static_cast<std::ptrdiff_t>(size));
}

Bytes WithEntry(EntryId id, const std::function<void(Bytes&)>& edit) {
  IssueEdits edits;
  Bytes bytes = SmallExploded(id);
  edit(bytes);
  edits.exploded.emplace(id, std::move(bytes));
  return AssembleSmallIssue(edits);
}

Bytes WithDirectory(const std::function<void(format::DataDirectory&)>& patch) {
  IssueEdits edits;
  edits.patchDirectory = patch;
  return AssembleSmallIssue(edits);
}

uint32_t TotalSize() {
  return SmallBuilt().directory.totalSize;
}

// Sprite s's index fields and data in the exploded sprite bank.
constexpr size_t kOffsetAt = 2;
constexpr size_t kPackedAt = 82;
constexpr size_t kWidthAt = 122;
constexpr size_t kLastRowAt = 162;
Bytes SpriteField(int sprite, size_t field, uint32_t value) {
  return WithEntry(authoring::kSpriteBankEntry, [=](Bytes& bank) {
    const size_t s = static_cast<size_t>(sprite - 1);
    if (field == kOffsetAt) {
      format::WriteU32(bank, kOffsetAt + 4 * s, value);
    } else {
      format::WriteU16(bank, field + 2 * s, static_cast<uint16_t>(value));
    }
  });
}
Bytes SpriteDataFilled(int sprite, uint8_t value) {
  return WithEntry(authoring::kSpriteBankEntry, [=](Bytes& bank) {
    const size_t s = static_cast<size_t>(sprite - 1);
    const size_t from = format::kSpriteIndexSize + format::ReadU32(bank, kOffsetAt + 4 * s);
    const size_t size = format::ReadU16(bank, kPackedAt + 2 * s);
    std::fill_n(bank.begin() + static_cast<std::ptrdiff_t>(from), size, value);
  });
}

// Text entry blocks: block b (0-based) starts at 18 + 998 b.
size_t Block(size_t b) {
  return format::kPageHeaderSize + format::kTextBlockSize * b;
}
size_t Blocks(const Bytes& text) {
  return (text.size() - format::kPageHeaderSize) / format::kTextBlockSize;
}
// Slot 0 of the terminator filled: the chain runs on to the entry's end.
Bytes NoTerminator(int n) {
  return WithEntry(authoring::TextEntryId(n), [](Bytes& text) {
    const size_t last = Block(Blocks(text) - 1);
    text[last] = 5;
    std::fill_n(text.begin() + static_cast<std::ptrdiff_t>(last + 1), 5, 'X');
  });
}
// Every stored next tag and every page mark the same, pageCount 4.
Bytes MarksMatchEverything() {
  return WithEntry(authoring::TextEntryId(1), [](Bytes& text) {
    format::WriteU16(text, 0, 4);
    for (size_t k = 0; k < 4; ++k) {
      format::WriteU32(text, 2 + 4 * k, 7);
    }
    for (size_t b = 0; b < Blocks(text); ++b) {
      format::WriteU32(text, Block(b) + 994, 7);
    }
  });
}
Bytes MarksMatchNothing() {
  return WithEntry(authoring::TextEntryId(1), [](Bytes& text) {
    format::WriteU16(text, 0, 4);
    for (size_t k = 0; k < 4; ++k) {
      format::WriteU32(text, 2 + 4 * k, 0x7777000 + static_cast<uint32_t>(k));
    }
  });
}
Bytes TextPageCount(uint16_t pages) {
  return WithEntry(authoring::TextEntryId(1), [=](Bytes& text) { format::WriteU16(text, 0, pages); });
}
// Line slot lengths above the slot's 80 characters.
Bytes LongTextLines() {
  return WithEntry(authoring::TextEntryId(1), [](Bytes& text) {
    text[Block(0)] = 200;           // slot 0
    text[Block(0) + 2 * 81] = 255;  // slot 2, a link line
  });
}

// Gallery g's pageCount, or its first page's line count and first line.
Bytes GalleryPages(int g, uint16_t pages) {
  return WithEntry(authoring::GalleryEntry(g), [=](Bytes& gallery) { format::WriteU16(gallery, 0, pages); });
}
Bytes LongGalleryLines(int g) {
  return WithEntry(authoring::GalleryEntry(g), [](Bytes& gallery) {
    gallery[2] = 200;   // lines of page 1
    gallery[32] = 255;  // length of line 1 of page 1
  });
}

// --- the table ---

std::vector<DamageCase> Truncations() {
  std::vector<DamageCase> cases = {
      {"CutInsideMagic", [] { return Cut(2); }, Outcome::kShortFile},
      {"CutAfterMagic", [] { return Cut(3); }, Outcome::kShortFile},
      {"CutInsideDirectory", [] { return Cut(1000); }, Outcome::kShortFile},
      {"CutAfterDirectory", [] { return Cut(1753); }, Outcome::kShortFile},
      {"CutInsideFont", [] { return Cut(5000); }, Outcome::kShortFile},
      {"CutAfterFont", [] { return Cut(format::kHeadSize); }, Outcome::kDamaged},
  };
  // Every entry cut at its start, in its middle and before its last byte.
  for (const authoring::BuiltEntry& entry : SmallBuilt().entries) {
    std::string name = authoring::EntryName(entry.id);
    std::erase_if(name, [](char c) { return c == ' '; });
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    const uint32_t start = entry.fileOffset;
    const uint32_t size = entry.streamSize;
    cases.push_back({"CutAtStartOf" + name, [start] { return Cut(start); }, Outcome::kDamaged});
    cases.push_back(
        {"CutInMiddleOf" + name, [start, size] { return Cut(start + size / 2); }, Outcome::kDamaged});
    cases.push_back(
        {"CutBeforeEndOf" + name, [start, size] { return Cut(start + size - 1); }, Outcome::kDamaged});
  }
  return cases;
}

std::vector<DamageCase> Directories() {
  return {
      {"WrongMagic",
       [] {
         Bytes file = Whole();
         file[2] = '4';
         return file;
       },
       Outcome::kDamaged},
      {"PictureCountAboveCapacity", [] { return WithDirectory([](auto& d) { d.pictureCount = 41; }); },
       Outcome::kDamaged},
      {"GalleryCountAboveCapacity", [] { return WithDirectory([](auto& d) { d.galleryCount = 101; }); },
       Outcome::kDamaged},
      {"TextCountAboveCapacity", [] { return WithDirectory([](auto& d) { d.textCount = 4; }); },
       Outcome::kDamaged},
      {"EveryCountAtMaximum",
       [] {
         return WithDirectory([](auto& d) {
           d.pictureCount = 0xFFFF;
           d.galleryCount = 0xFFFF;
           d.textCount = 0xFFFF;
         });
       },
       Outcome::kDamaged},
      {"NoPicturesGalleriesOrTexts",
       [] {
         return WithDirectory([](auto& d) {
           d.pictureCount = 0;
           d.galleryCount = 0;
           d.textCount = 0;
         });
       },
       Outcome::kRuns,
       {},
       ReaderOnly()},
      {"GalleryOffsetPastTheEnd",
       [] {
         return WithDirectory(
             [](auto& d) { d.galleries[4].offset = static_cast<uint32_t>(Whole().size()) + 1000; });
       },
       Outcome::kDamaged},
      {"TextOffsetAtTheEnd",
       [] {
         return WithDirectory([](auto& d) { d.texts[2].offset = static_cast<uint32_t>(Whole().size()); });
       },
       Outcome::kDamaged},
      {"SpriteBankOffsetAtMaximum",
       [] { return WithDirectory([](auto& d) { d.spriteBank.offset = 0xFFFFFFFF; }); }, Outcome::kDamaged},
      {"TotalSizeZero", [] { return WithDirectory([](auto& d) { d.totalSize = 0; }); }, Outcome::kDamaged},
      {"TotalSizeHalf", [] { return WithDirectory([](auto& d) { d.totalSize = TotalSize() / 2; }); },
       Outcome::kDamaged},
      // Thousands against KB: 5000 bytes short still fits the block.
      {"TotalSizeSlightlyShort",
       [] { return WithDirectory([](auto& d) { d.totalSize = TotalSize() - 5000; }); }, Outcome::kRuns},
      // need + 627 = 65535 KB, all there is: loads, and the strips still fit.
      {"TotalSizeAsLargeAsFits", [] { return WithDirectory([](auto& d) { d.totalSize = 64908999; }); },
       Outcome::kRuns},
      {"TotalSizeOneKbTooLarge", [] { return WithDirectory([](auto& d) { d.totalSize = 64909000; }); },
       Outcome::kMemory},
      {"TotalSizeAtMaximum", [] { return WithDirectory([](auto& d) { d.totalSize = 0xFFFFFFFF; }); },
       Outcome::kMemory},
  };
}

std::vector<DamageCase> Sprites() {
  const std::string tone = " tone 3000 100";
  return {
      // The counter box and a menu highlight too big for their buffer
      // sound the warning and draw nothing; a band frame is cut to its.
      {"CounterBoxAboveItsBuffer", [] { return SpriteField(18, kPackedAt, 10768); }, Outcome::kRuns, {tone}},
      {"HighlightAtMaximumSize", [] { return SpriteField(13, kPackedAt, 0xFFFF); }, Outcome::kRuns, {tone}},
      {"BandFrameAboveItsBuffer", [] { return SpriteField(1, kPackedAt, 40000); }, Outcome::kRuns},
      {"BandFrameEndsEarly", [] { return SpriteField(1, kPackedAt, 100); }, Outcome::kRuns},
      {"CounterBoxEndsEarly", [] { return SpriteField(18, kPackedAt, 3); }, Outcome::kRuns},
      {"SpriteDataPastTheStore", [] { return SpriteField(6, kOffsetAt, 0xFFFFFF00); }, Outcome::kRuns},
      {"CounterBoxDataAtTheStoreEnd", [] { return SpriteField(18, kOffsetAt, TotalSize() - 202 - 3); },
       Outcome::kRuns},
      {"BandFrameOfZeroRuns", [] { return SpriteDataFilled(1, 0xC0); }, Outcome::kRuns},
      {"CounterBoxOfZeroRuns", [] { return SpriteDataFilled(18, 0xC0); }, Outcome::kRuns},
      {"BandFrameWidthZero", [] { return SpriteField(1, kWidthAt, 0); }, Outcome::kRuns},
      {"CounterBoxWidthZero", [] { return SpriteField(18, kWidthAt, 0); }, Outcome::kRuns},
      {"BandFrameWidth641", [] { return SpriteField(1, kWidthAt, 641); }, Outcome::kRuns},
      {"HighlightWidthAtMaximum", [] { return SpriteField(14, kWidthAt, 0xFFFF); }, Outcome::kRuns},
      {"BandFrameLastRowAtMaximum", [] { return SpriteField(1, kLastRowAt, 0xFFFF); }, Outcome::kRuns},
      {"CounterBoxLastRowAtMaximum", [] { return SpriteField(18, kLastRowAt, 0xFFFF); }, Outcome::kRuns},
  };
}

std::vector<DamageCase> Texts() {
  return {
      {"LinkedTextWithoutTerminator", [] { return NoTerminator(1); }, Outcome::kRuns},
      {"LastTextWithoutTerminator", [] { return NoTerminator(3); }, Outcome::kRuns},
      {"PageMarksMatchNothing", MarksMatchNothing, Outcome::kRuns},
      {"PageMarksMatchEverything", MarksMatchEverything, Outcome::kRuns},
      {"TextPageCountZero", [] { return TextPageCount(0); }, Outcome::kRuns},
      {"TextPageCountAtMaximum", [] { return TextPageCount(0xFFFF); }, Outcome::kRuns},
      {"TextLinesAboveTheirSlot", LongTextLines, Outcome::kRuns},
      {"TextEntryOfHeaderOnly",
       [] {
         return WithEntry(authoring::TextEntryId(2),
                          [](Bytes& text) { text.resize(format::kPageHeaderSize); });
       },
       Outcome::kRuns,
       {},
       UpToContents2()},
      {"TextEntryEmpty",
       [] { return WithEntry(authoring::TextEntryId(1), [](Bytes& text) { text.clear(); }); },
       Outcome::kRuns,
       {},
       ReaderOnly()},
  };
}

std::vector<DamageCase> Galleries() {
  return {
      {"MenuGalleryPageCountZero", [] { return GalleryPages(12, 0); }, Outcome::kRuns},
      {"MenuGalleryPageCount31", [] { return GalleryPages(12, 31); }, Outcome::kRuns},
      {"MenuGalleryPageCountAtMaximum", [] { return GalleryPages(12, 0xFFFF); }, Outcome::kRuns},
      {"LinkedGalleryPageCount31", [] { return GalleryPages(1, 31); }, Outcome::kRuns},
      {"MenuGalleryLinesAboveTheirSlot", [] { return LongGalleryLines(12); }, Outcome::kRuns},
      {"LinkedGalleryLinesAboveTheirSlot", [] { return LongGalleryLines(1); }, Outcome::kRuns},
      {"MenuGalleryShort",
       [] { return WithEntry(authoring::GalleryEntry(12), [](Bytes& g) { g.resize(100); }); },
       Outcome::kRuns},
      {"LastGalleryShortAtTheStoreEnd",
       [] {
         IssueEdits edits;
         edits.exploded.emplace(authoring::GalleryEntry(12),
                                Bytes(SmallExploded(authoring::GalleryEntry(12)).begin(),
                                      SmallExploded(authoring::GalleryEntry(12)).begin() + 40));
         edits.patchDirectory = [](format::DataDirectory& d) { d.textCount = 0; };
         return AssembleSmallIssue(edits);
       },
       Outcome::kRuns,
       {},
       ReaderOnly()},
  };
}

std::vector<DamageCase> AllCases() {
  std::vector<DamageCase> all;
  for (auto part : {Truncations(), Directories(), Sprites(), Texts(), Galleries()}) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// --- the check ---

bool Has(const std::vector<std::string>& trace, const std::string& event) {
  return std::any_of(trace.begin(), trace.end(),
                     [&event](const std::string& line) { return line.find(event) != std::string::npos; });
}

// Graphics mode, once set, was left again.
bool EndsInTextMode(const std::vector<std::string>& trace) {
  const auto last = std::find_if(trace.rbegin(), trace.rend(), [](const std::string& line) {
    return line.ends_with(" mode 0x101") || line.ends_with(" textmode");
  });
  return last != trace.rend() && last->ends_with(" textmode");
}

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFile, GivesItsMessageOrASaneRunAndEndsInOrder) {
  const DamageCase& damage = GetParam();
  TempDir dir;
  const MagazineRun run = RunMagazine(dir.Path(), damage.file(), kEveryScreen);

  EXPECT_EQ(run.liveBlocksAtEnd, 0U);
  EXPECT_FALSE(Has(run.trace, " stop 99")) << "the host had to stop the magazine";
  EXPECT_LT(run.virtualMs, kEveryScreenBoundMs);
  const auto says = [&run](const char* utf8) {
    return run.console.find(codec::Cp866(utf8)) != std::string::npos;
  };
  switch (damage.outcome) {
    case Outcome::kRuns:
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_TRUE(says("Blue Fox Software Group")) << "no credits";
      for (const std::string& screen : damage.screens) {
        EXPECT_TRUE(Has(run.trace, screen)) << "no" << screen;
      }
      EXPECT_TRUE(EndsInTextMode(run.trace));
      break;
    case Outcome::kDamaged:
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_TRUE(says("\r\n0ШИБКА: Файл данных поврежден\r\n")) << run.console;
      EXPECT_FALSE(Has(run.trace, " mode 0x101"));
      break;
    case Outcome::kMemory:
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_TRUE(says("\r\n[У Вас] ПР0БЛЕМА: памяти только 65535Kбайт XMS, а нужно ")) << run.console;
      EXPECT_FALSE(Has(run.trace, " mode 0x101"));
      break;
    case Outcome::kShortFile:
      EXPECT_EQ(run.exitCode, 100);
      EXPECT_TRUE(run.console.find("Runtime error 100") != std::string::npos) << run.console;
      EXPECT_FALSE(Has(run.trace, " mode 0x101"));
      break;
  }
  for (const std::string& event : damage.traceHas) {
    EXPECT_TRUE(Has(run.trace, event)) << "no" << event;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFile, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<DamageCase>& param) { return param.param.name; });

}  // namespace
}  // namespace dovrel::testing
