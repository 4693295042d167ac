// The data file loader over files built by the issue builder: the store's
// layout after loading, the memory check, and every way a file can fail.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "authoring/IssueBuilder.h"
#include "host/ProgramEnd.h"
#include "host/headless/HeadlessHost.h"
#include "store/DataLoader.h"
#include "store/Explode.h"
#include "support/IssueFixtures.h"

namespace dovrel::store {
namespace {

using authoring::BuildOptions;
using authoring::IssueContent;

// The messages in code page 866, each after an empty line.
constexpr char kNotFound[] =
    "\r\n0\x98\x88\x81\x8A\x80: \x8D\xA5 \xAD\xA0\xA9\xA4\xA5\xAD \xE4\xA0\xA9\xAB "
    "\xA4\xA0\xAD\xAD\xEB\xE5\r\n";
// Expected in two situations: a head refused before any memory is taken, and an entry that fails
// while it is exploded. The text is the same for both, so a test that must tell them apart uses
// the memory size or Outcome::damaged.
constexpr char kDamaged[] =
    "\r\n0\x98\x88\x81\x8A\x80: \x94\xA0\xA9\xAB \xA4\xA0\xAD\xAD\xEB\xE5 "
    "\xAF\xAE\xA2\xE0\xA5\xA6\xA4\xA5\xAD\r\n";
// The free figure comes first, the needed one second. A total of 999 with 626 KB free gives the
// numbers 626 and 627.
std::string MemoryMessage(uint32_t freeKb, uint32_t neededKb) {
  // The literal is split before the 0 because a hex escape takes in every hex digit that follows
  // it: joined, \x90 and 0 would be read as the single escape \x900.
  return "\r\n[\x93 \x82\xA0\xE1] \x8F\x90"
         "0\x81\x8B\x85\x8C\x80: \xAF\xA0\xAC\xEF\xE2\xA8 \xE2\xAE\xAB\xEC\xAA\xAE " +
         std::to_string(freeKb) + "K\xA1\xA0\xA9\xE2 XMS, \xA0 \xAD\xE3\xA6\xAD\xAE " +
         std::to_string(neededKb) + "K\xA1\xA0\xA9\xE2\r\n";
}

// What one Load call left behind. At most one of issue, programEnd and runtimeError is set; the
// other fields are filled in for failures too.
struct Outcome {
  std::optional<LoadedIssue> issue;
  std::optional<int> programEnd;
  std::optional<host::RuntimeError> runtimeError;
  std::string console;
  uint32_t nextStoreOffset = 0;
  bool damaged = false;
};

// Runs one load with a fresh host and loader, which both end with the call. The memory belongs to
// the caller, so a test can still read the store block or count live blocks afterwards. The two
// ways a load can end the program arrive as exceptions and are turned into plain values here.
Outcome Load(ExtendedMemory& memory, const std::filesystem::path& file) {
  host::headless::HeadlessHost host(host::HostSettings{}, {nullptr, false});
  DataLoader loader(host, memory);
  Outcome outcome;
  try {
    outcome.issue = loader.LoadDataFile(file.string());
  } catch (const host::ProgramEnd& end) {
    outcome.programEnd = end.exitCode;
  } catch (const host::RuntimeError& error) {
    outcome.runtimeError = error;
  }
  // Read after the try block, so that a failed load also reports its console text, how far the
  // store was filled and the damage flag.
  outcome.console = host.ConsoleBytes();
  outcome.nextStoreOffset = loader.NextStoreOffset();
  outcome.damaged = loader.DataDamaged();
  return outcome;
}

// Copies a range of a store block out through the same XMS move interface that programs use. The
// move writes straight into the vector's memory, so the vector gets its full size first and must
// not be resized before the move.
std::vector<uint8_t> StoreBytes(ExtendedMemory& memory, uint16_t handle, uint32_t offset, size_t length) {
  std::vector<uint8_t> bytes(length);
  format::MoveRecord move;
  move.length = static_cast<uint32_t>(length);
  move.sourceHandle = handle;
  move.sourceOffset = offset;
  move.destMemory = bytes;
  memory.XmsMove(move);
  return bytes;
}

// An issue with the sprite bank alone (202 bytes, no sprite data).
IssueContent EmptyIssue() {
  IssueContent issue;
  // Byte i of the font holds i mod 256; the cast wraps the value back to 0 after 255.
  for (size_t i = 0; i < issue.font.size(); ++i) {
    issue.font[i] = static_cast<uint8_t>(i);
  }
  return issue;
}

// Test bytes that differ between 4096-byte pieces. i * 31 alone repeats every 256 bytes, which
// would make all pieces equal and hide a piece stored twice or in the wrong place. The i / 4099
// term shifts the later ones: with seed 1, byte 3 is 94 while byte 4099, at the same place in the
// second piece, is 95.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<uint8_t>((i * 31 + i / 4099 + seed) & 0xFF);
  }
  return bytes;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own folder. The data
// file does not exist until Write or a failure row's make creates it. In this namespace plain
// testing:: means the project's fixtures and ::testing:: means GoogleTest.
class DataLoaderTest : public ::testing::Test {
 protected:
  // Puts the issue on disk and returns the builder's own record of it, with entries, directory and
  // sprite index, for the test to compare the loaded result against.
  authoring::BuiltIssue Write(const IssueContent& content, const BuildOptions& options = {}) {
    authoring::BuiltIssue built = authoring::BuildIssue(content, options);
    testing::WriteBytes(file_, built.file);
    return built;
  }

  testing::TempDir dir_;
  // Initialised from dir_, so it has to stay declared after it.
  std::filesystem::path file_ = dir_ / "dovrel4.dat";
};

TEST_F(DataLoaderTest, EntriesLieBackToBackFromTheSpriteBankAtZero) {
  IssueContent content = testing::SmallIssue();
  // Records beyond the counts keep what the file says.
  content.pictureRecords[10] = {{1, 2, 3, 4, 5, 6, 7, 8}, 0xDEADBEEF};
  content.galleryRecords[0].reserved = {9, 9, 9, 9, 9, 9, 9, 9};
  const authoring::BuiltIssue built = Write(content);

  ExtendedMemory memory(65535);
  const Outcome outcome = Load(memory, file_);
  ASSERT_TRUE(outcome.issue) << outcome.console;
  const LoadedIssue& issue = *outcome.issue;
  EXPECT_EQ(outcome.console, "");
  EXPECT_EQ(issue.rawFont, content.font);

  const format::DataDirectory& d = issue.directory;
  EXPECT_EQ(d.pictureCount, 3);
  EXPECT_EQ(d.galleryCount, 12);
  EXPECT_EQ(d.textCount, 3);
  EXPECT_EQ(d.totalSize, built.directory.totalSize);
  EXPECT_EQ(d.textLeft, content.textLeft);
  EXPECT_EQ(d.textTop, content.textTop);
  // Index 10 lies beyond the picture count of 3, so this offset is not replaced by a store offset
  // as those of the first three records are.
  EXPECT_EQ(d.pictures[10].offset, 0xDEADBEEF);
  EXPECT_EQ(d.pictures[10].reserved, content.pictureRecords[10].reserved);
  // Gallery 1 is within the count and is loaded: its offset is rewritten, but its reserved bytes
  // have to survive.
  EXPECT_EQ(d.galleries[0].reserved, content.galleryRecords[0].reserved);

  // Each entry's store offset is the sum of the exploded sizes before it,
  // and the store holds exactly its exploded bytes there.
  const std::vector<const format::DirectoryEntry*> loaded = [&] {
    // The order must match built.entries, since the loop below pairs the two lists by index: bank,
    // pictures, galleries, texts, here 1 + 3 + 12 + 3 = 19 entries. The accessors count from 1,
    // the arrays from 0. The pointers lead into outcome, which outlives the list.
    std::vector<const format::DirectoryEntry*> records = {&d.spriteBank};
    for (int n = 1; n <= 3; ++n) {
      records.push_back(&d.Picture(n));
    }
    for (int n = 1; n <= 12; ++n) {
      records.push_back(&d.GalleryEntry(n));
    }
    for (int n = 1; n <= 3; ++n) {
      records.push_back(&d.Text(n));
    }
    return records;
  }();
  // An assertion rather than an expectation, because the loop indexes both lists with the same e.
  ASSERT_EQ(loaded.size(), built.entries.size());
  uint32_t expectedOffset = 0;
  for (size_t e = 0; e < loaded.size(); ++e) {
    const authoring::BuiltEntry& entry = built.entries[e];
    SCOPED_TRACE(authoring::EntryName(entry.id));
    EXPECT_EQ(loaded[e]->offset, expectedOffset);
    EXPECT_EQ(StoreBytes(memory, issue.storeHandle, loaded[e]->offset, entry.exploded.size()),
              entry.exploded);
    expectedOffset += static_cast<uint32_t>(entry.exploded.size());
  }
  // The declared total counts the sprite bank as well as the pictures, galleries and texts.
  EXPECT_EQ(expectedOffset, d.totalSize);
  EXPECT_EQ(outcome.nextStoreOffset, d.totalSize);

  // The bank lies at 0, so each sprite's offset is its index offset + 202.
  for (size_t s = 0; s < 20; ++s) {
    SCOPED_TRACE("sprite " + std::to_string(s + 1));
    EXPECT_EQ(issue.sprites.spriteOffset[s], built.sprites.spriteOffset[s] + 202);
    EXPECT_EQ(issue.sprites.packedSize[s], built.sprites.packedSize[s]);
    EXPECT_EQ(issue.sprites.spriteWidth[s], built.sprites.spriteWidth[s]);
    EXPECT_EQ(issue.sprites.lastRow[s], built.sprites.lastRow[s]);
  }
  EXPECT_EQ(issue.sprites.unnamed, 0x1234);
  EXPECT_EQ(issue.sprites.spriteOffset[0], 202U);

  EXPECT_EQ(memory.LiveBlocks(), 1U);
  // The total is divided by 1000 but the block is counted in units of 1024 bytes, plus 2 more, so
  // the block is larger than the total for any size. A total of 40999 gives 40 + 2 = 42 KB, or
  // 43008 bytes.
  EXPECT_EQ(memory.BlockSize(issue.storeHandle), (d.totalSize / 1000 + 2) * 1024);
}

TEST_F(DataLoaderTest, CountsOfZeroLoadOnlyTheSpriteBank) {
  IssueContent content = EmptyIssue();
  // With a count of zero even record 0 lies beyond the count. Three different values show both
  // that no offset was rewritten and that the tables were not mixed up.
  content.pictureRecords[0].offset = 77;
  content.galleryRecords[0].offset = 88;
  content.textRecords[0].offset = 99;
  Write(content);

  ExtendedMemory memory(65535);
  const Outcome outcome = Load(memory, file_);
  ASSERT_TRUE(outcome.issue) << outcome.console;
  EXPECT_EQ(outcome.nextStoreOffset, 202U);
  EXPECT_EQ(outcome.issue->directory.spriteBank.offset, 0U);
  EXPECT_EQ(outcome.issue->directory.pictures[0].offset, 77U);
  EXPECT_EQ(outcome.issue->directory.galleries[0].offset, 88U);
  EXPECT_EQ(outcome.issue->directory.texts[0].offset, 99U);
  // Empty sprites still get store offsets: all at the bank's end.
  for (uint32_t offset : outcome.issue->sprites.spriteOffset) {
    EXPECT_EQ(offset, 202U);
  }
}

// need = totalSize div 1000; the check asks for need + 627 KB free, the
// block is need + 2 KB.
struct MemoryRow {
  // Written over the directory's declared total; the entries in the file stay the 202-byte bank
  // whatever this says.
  uint32_t totalSize;
  uint32_t freeKb;
  bool passes;
  // Compared only for rows that pass; the failing rows hold 0 here.
  uint32_t blockKb;
};

class MemoryCheck : public DataLoaderTest, public ::testing::WithParamInterface<MemoryRow> {};

TEST_P(MemoryCheck, NeedPlus627KbMustBeFree) {
  const MemoryRow row = GetParam();
  BuildOptions options;
  // Changes the declared total alone. A total far above what the entries explode to is no damage:
  // it only makes the block larger. The lambda refers to row, which is still alive when Write
  // calls it.
  options.patchDirectory = [&](format::DataDirectory& d) { d.totalSize = row.totalSize; };
  Write(EmptyIssue(), options);

  ExtendedMemory memory(row.freeKb);
  const Outcome outcome = Load(memory, file_);
  if (row.passes) {
    ASSERT_TRUE(outcome.issue) << outcome.console;
    EXPECT_EQ(memory.BlockSize(outcome.issue->storeHandle), row.blockKb * 1024);
    EXPECT_EQ(outcome.console, "");
  } else {
    // programEnd is an optional, and an empty one does not equal 0, so this also fails if the
    // program was not ended at all.
    EXPECT_EQ(outcome.programEnd, 0);
    EXPECT_EQ(outcome.console, MemoryMessage(row.freeKb, row.totalSize / 1000 + 627));
    EXPECT_EQ(memory.LiveBlocks(), 0U);
  }
}

// The rows come in pairs on either side of the limit. 999 and 1000 are where the need steps from 0
// to 1 KB; 1234567 needs 1234 + 627 = 1861 KB free and takes a block of 1234 + 2 = 1236 KB. The
// last row needs 70627 KB, which cut to 16 bits would be 5091 and would seem to fit.
INSTANTIATE_TEST_SUITE_P(Table, MemoryCheck,
                         ::testing::Values(MemoryRow{999, 627, true, 2}, MemoryRow{999, 626, false, 0},
                                           MemoryRow{1000, 628, true, 3}, MemoryRow{1000, 627, false, 0},
                                           MemoryRow{1234567, 1861, true, 1236},
                                           MemoryRow{1234567, 1860, false, 0},
                                           // Far more than any machine has: the message says so
                                           // instead of wrapping the need to a small number.
                                           MemoryRow{70000000, 65535, false, 0}),
                         [](const ::testing::TestParamInfo<MemoryRow>& test) {
                           // Test names must be unique and made of letters and digits. The total
                           // alone would repeat within a pair, so the free size is part of the
                           // name.
                           return "Total" + std::to_string(test.param.totalSize) + "Free" +
                                  std::to_string(test.param.freeKb) + "Kb";
                         });

TEST_F(DataLoaderTest, AFailedAllocationGivesTheMemoryMessage) {
  Write(EmptyIssue());
  ExtendedMemory memory(65535);
  // The check for free memory passes here, since 65535 KB is far above the 627 needed; it is the
  // allocation after it that is refused. The message therefore shows more memory free than needed.
  memory.FailAllocations(1);
  const Outcome outcome = Load(memory, file_);
  EXPECT_EQ(outcome.programEnd, 0);
  EXPECT_EQ(outcome.console, MemoryMessage(65535, 627));
}

// Every way a file fails, with what is printed and how the program ends.
struct FailureRow {
  // Becomes part of the test's name, so it may hold only letters and digits.
  std::string name;
  // Makes the file at the given path (or leaves it out).
  std::function<void(const std::filesystem::path&)> make;
  // Size of the extended memory. A row with 1 KB proves that its fault is found before the memory
  // check, which asks for at least 627 KB and would print its own message.
  uint32_t memoryKb;
  std::string console;
  // Each row sets exactly one of the two codes. The test compares both, so the empty one also
  // demands that the other kind of ending did not happen.
  std::optional<int> programEnd;    // ProgramEnd's code, or
  std::optional<int> runtimeError;  // RuntimeError's code
};

// Does what the fixture's Write does, for the rows' make functions, which have only a path and no
// fixture.
void WriteIssue(const std::filesystem::path& file, const IssueContent& content,
                const BuildOptions& options = {}) {
  testing::WriteBytes(file, authoring::BuildDataFile(content, options));
}

BuildOptions Patched(std::function<void(format::DataDirectory&)> patch) {
  BuildOptions options;
  options.patchDirectory = std::move(patch);
  return options;
}

// The rows are made when the tests are registered, before any of them runs, so nothing here may
// touch the disk yet. Each make does its work later, with the path of the running test.
std::vector<FailureRow> FailureRows() {
  // The lambdas below capture this by value: the local is gone by the time a test calls them.
  const IssueContent small = testing::SmallIssue();
  std::vector<FailureRow> rows;
  rows.push_back({"NoFile", [](const std::filesystem::path&) {}, 65535, kNotFound, 0, {}});
  rows.push_back({"AFolderOfThatName",
                  [](const std::filesystem::path& f) { std::filesystem::create_directory(f); },
                  65535,
                  kNotFound,
                  0,
                  {}});
  // Nothing but a regular file can be read as one: "not found", at once
  // (a FIFO without a writer must not block the start).
  rows.push_back({"AFifoOfThatName",
                  [](const std::filesystem::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
                  65535,
                  kNotFound,
                  0,
                  {}});
  if (::geteuid() != 0) {  // root reads whatever the permissions say
    rows.push_back({"NoReadPermission",
                    [small](const std::filesystem::path& f) {
                      // The file is complete and valid before its permissions go, so opening it is
                      // the only thing that can fail.
                      WriteIssue(f, small);
                      std::filesystem::permissions(f, std::filesystem::perms::none);
                    },
                    65535,
                    kNotFound,
                    0,
                    {}});
  }
  // With 1 KB of memory, a memory check made first would say so instead.
  rows.push_back({"WrongMagicBeforeAnyMemory",
                  [small](const std::filesystem::path& f) {
                    BuildOptions options;
                    options.magic = {'D', 'V', '4'};
                    WriteIssue(f, small, options);
                  },
                  1,
                  kDamaged,
                  0,
                  {}});
  rows.push_back({"PicturesAboveCapacity",
                  [small](const std::filesystem::path& f) {
                    WriteIssue(f, small, Patched([](format::DataDirectory& d) { d.pictureCount = 41; }));
                  },
                  1,
                  kDamaged,
                  0,
                  {}});
  rows.push_back({"GalleriesAboveCapacity",
                  [small](const std::filesystem::path& f) {
                    WriteIssue(f, small, Patched([](format::DataDirectory& d) { d.galleryCount = 101; }));
                  },
                  1,
                  kDamaged,
                  0,
                  {}});
  // Three texts load in the back-to-back test, so 4 is the first count that is refused.
  rows.push_back({"TextsAboveCapacity",
                  [small](const std::filesystem::path& f) {
                    WriteIssue(f, small, Patched([](format::DataDirectory& d) { d.textCount = 4; }));
                  },
                  1,
                  kDamaged,
                  0,
                  {}});
  rows.push_back({"GalleryOffsetBeyondTheEnd",
                  [small](const std::filesystem::path& f) {
                    // Index 4 is Gallery 5. The offset lies past the file's end, so its stream has
                    // no input at all, while the directory itself passes the checks on magic and
                    // counts.
                    WriteIssue(f, small,
                               Patched([](format::DataDirectory& d) { d.galleries[4].offset = 50000000; }));
                  },
                  65535,
                  kDamaged,
                  0,
                  {}});
  rows.push_back({"BadStreamHeader",
                  [small](const std::filesystem::path& f) {
                    BuildOptions options;
                    // Replaces the stream of one entry only. Its first byte, the coding, may be 0
                    // or 1, so 2 is refused by the decoder although the rest of the file is sound.
                    options.streams[authoring::TextEntryId(2)] = {{0x02, 0x06, 0x01, 0xFF}, 0};
                    WriteIssue(f, small, options);
                  },
                  65535,
                  kDamaged,
                  0,
                  {}});
  rows.push_back({"LastEntryCutShort",
                  [small](const std::filesystem::path& f) {
                    std::vector<uint8_t> file = authoring::BuildDataFile(small);
                    // The end code takes 16 bits, so with the padding of its last byte it lies
                    // within three bytes. The cut removes all of it, and the decoder runs out of
                    // input before it learns that the stream is over.
                    file.resize(file.size() - 3);
                    testing::WriteBytes(f, file);
                  },
                  65535,
                  kDamaged,
                  0,
                  {}});
  rows.push_back({"TotalSizeTooSmall",
                  [small](const std::filesystem::path& f) {
                    // A total of 1000 passes the memory check but gives a block of only 1 + 2 = 3
                    // KB, which the entries then overrun. The fault shows while exploding, not in
                    // the directory checks.
                    WriteIssue(f, small, Patched([](format::DataDirectory& d) { d.totalSize = 1000; }));
                  },
                  65535,
                  kDamaged,
                  0,
                  {}});
  rows.push_back({"ShorterThanTheHead",
                  [small](const std::filesystem::path& f) {
                    BuildOptions options;
                    // A head that cannot be read in full is a runtime error with nothing on the
                    // console, unlike a head that is read and found wrong, which prints the damage
                    // message and ends with code 0.
                    options.truncateTo = 5848;
                    WriteIssue(f, small, options);
                  },
                  65535,
                  "",
                  {},
                  100});
  rows.push_back(
      {"EmptyFile", [](const std::filesystem::path& f) { testing::WriteBytes(f, {}); }, 65535, "", {}, 100});
  return rows;
}

class LoaderFailure : public DataLoaderTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(LoaderFailure, PrintsItsMessageAndLeavesNoMemoryTaken) {
  const FailureRow& row = GetParam();
  row.make(file_);
  ExtendedMemory memory(row.memoryKb);
  const Outcome outcome = Load(memory, file_);
  EXPECT_FALSE(outcome.issue);
  EXPECT_EQ(outcome.console, row.console);
  EXPECT_EQ(outcome.programEnd, row.programEnd);
  // Reduces the caught error to its code, keeping the empty case, so that two empty optionals
  // compare equal.
  EXPECT_EQ(outcome.runtimeError ? std::optional<int>(outcome.runtimeError->code) : std::nullopt,
            row.runtimeError);
  if (outcome.runtimeError) {
    EXPECT_NE(outcome.runtimeError->what.find("dovrel4.dat"), std::string::npos)
        << outcome.runtimeError->what;
  }
  // Matters most for the rows that fail while entries are exploded, when the block is already
  // taken: it has to be given back, and the free size must return to where it started.
  EXPECT_EQ(memory.LiveBlocks(), 0U);
  EXPECT_EQ(memory.XmsTotalFreeKb(), row.memoryKb);
}

INSTANTIATE_TEST_SUITE_P(Table, LoaderFailure, ::testing::ValuesIn(FailureRows()),
                         [](const ::testing::TestParamInfo<FailureRow>& test) { return test.param.name; });

TEST_F(DataLoaderTest, ADamagedEntryIsReportedOnlyAfterEveryOtherWasLoaded) {
  IssueContent content = testing::SmallIssue();
  const authoring::BuiltIssue built =
      Write(content, Patched([](format::DataDirectory& d) { d.galleries[4].offset = 50000000; }));

  ExtendedMemory memory(65535);
  const Outcome outcome = Load(memory, file_);
  EXPECT_EQ(outcome.programEnd, 0);
  EXPECT_EQ(outcome.console, kDamaged);
  EXPECT_TRUE(outcome.damaged);
  // Gallery 5 read nothing and wrote nothing; every entry after it was
  // exploded all the same.
  size_t gallery5 = 0;
  // The size is looked up by id, so the test does not depend on where Gallery 5 stands in the
  // list.
  for (const authoring::BuiltEntry& entry : built.entries) {
    if (entry.id == authoring::GalleryEntry(5)) {
      gallery5 = entry.exploded.size();
    }
  }
  // The patch leaves totalSize alone, so it is still the sum of all exploded sizes. A loader that
  // stopped at Gallery 5 would end before the later galleries and the texts and give a smaller
  // offset.
  EXPECT_EQ(outcome.nextStoreOffset, built.directory.totalSize - gallery5);
}

TEST_F(DataLoaderTest, AnEntryOfWhole4096BytePiecesEndsCleanly) {
  IssueContent content = EmptyIssue();
  content.galleries.resize(2);
  BuildOptions options;
  // The decoder hands over its output in 4096-byte pieces and ends with the rest, which is empty
  // here. That empty last piece must not move the next entry, which has to start at 202 + 45056 =
  // 45258. The second entry covers the opposite case, a last piece of a single byte.
  options.exploded[authoring::GalleryEntry(1)] = Pattern(11 * 4096, 1);
  options.exploded[authoring::GalleryEntry(2)] = Pattern(4097, 2);
  Write(content, options);

  ExtendedMemory memory(65535);
  const Outcome outcome = Load(memory, file_);
  ASSERT_TRUE(outcome.issue) << outcome.console;
  const format::DataDirectory& d = outcome.issue->directory;
  EXPECT_EQ(d.GalleryEntry(1).offset, 202U);
  EXPECT_EQ(d.GalleryEntry(2).offset, 202U + 11 * 4096);
  EXPECT_EQ(StoreBytes(memory, outcome.issue->storeHandle, 202, 11 * 4096), Pattern(11 * 4096, 1));
  EXPECT_EQ(StoreBytes(memory, outcome.issue->storeHandle, 202 + 11 * 4096, 4097), Pattern(4097, 2));
}

// The block is (need + 2) KB; entries that fill it exactly load, one byte
// more is cut at the block's end and makes the file damaged.
TEST_F(DataLoaderTest, EntriesMayFillTheBlockToItsLastByteButNotPastIt) {
  constexpr uint32_t kBlock = (40 + 2) * 1024;
  for (const uint32_t extra : {0U, 1U}) {
    SCOPED_TRACE("bytes past the block: " + std::to_string(extra));
    IssueContent content = EmptyIssue();
    content.galleries.resize(1);
    BuildOptions options;
    // With the 202-byte bank in front, 42806 bytes fill the block of 43008 exactly; the second
    // round adds one byte.
    options.exploded[authoring::GalleryEntry(1)] = Pattern(kBlock - 202 + extra, 3);
    // Gives the 42 KB block. The entries explode to more than 40999 bytes even in the round that
    // loads, so what counts as damage is passing the block's end, not passing the declared total.
    options.patchDirectory = [](format::DataDirectory& d) { d.totalSize = 40999; };
    Write(content, options);

    ExtendedMemory memory(65535);
    const Outcome outcome = Load(memory, file_);
    if (extra == 0) {
      ASSERT_TRUE(outcome.issue) << outcome.console;
      EXPECT_EQ(memory.BlockSize(outcome.issue->storeHandle), kBlock);
      EXPECT_EQ(StoreBytes(memory, outcome.issue->storeHandle, 202, kBlock - 202), Pattern(kBlock - 202, 3));
    } else {
      EXPECT_EQ(outcome.programEnd, 0);
      EXPECT_EQ(outcome.console, kDamaged);
      EXPECT_EQ(memory.LiveBlocks(), 0U);
    }
  }
}

// A stream that explodes far past the block stops soon after it passes the
// block's end: the damage is known, the rest would only cost time.
TEST_F(DataLoaderTest, AnEntryStopsOnceItsOutputPassesTheBlock) {
  constexpr uint32_t kBlock = (40 + 2) * 1024;
  constexpr size_t kStream = size_t{8} << 20;
  IssueContent content = EmptyIssue();
  content.galleries.resize(2);
  BuildOptions options;
  // Zeros pack very tightly, so a little input explodes to a lot of output: the case where
  // stopping late costs the most.
  options.exploded[authoring::GalleryEntry(1)] = std::vector<uint8_t>(kStream, 0);
  // Starts when the store is already past its end, so it has to be stopped on its own account too.
  options.exploded[authoring::GalleryEntry(2)] = std::vector<uint8_t>(kStream, 0);
  options.patchDirectory = [](format::DataDirectory& d) { d.totalSize = 40999; };
  Write(content, options);

  ExtendedMemory memory(65535);
  const Outcome outcome = Load(memory, file_);
  EXPECT_EQ(outcome.programEnd, 0);
  EXPECT_EQ(outcome.console, kDamaged);
  EXPECT_EQ(memory.LiveBlocks(), 0U);
  // What one more read of input decodes to, at most, past the block; for
  // each entry.
  EXPECT_LT(outcome.nextStoreOffset, kBlock + 2 * (size_t{2} << 20));
}

// What loading should give, found the plain way: each entry decoded in
// loading order from its offset with the whole rest of the file as input.
struct Reference {
  uint64_t exploded = 0;
  bool damaged = false;
  // The output of all entries in loading order, including what a failing entry wrote before it
  // failed.
  std::vector<uint8_t> store;
};

// Finds the expected result without the loader. The read call-back pays no attention to where
// other entries start, so only the end code, or the end of the file, ends a stream.
Reference DecodeEachToTheFileEnd(const authoring::BuiltIssue& built) {
  Reference reference;
  std::vector<uint8_t> work(kExplodeWorkAreaSize);
  for (const uint32_t offset : format::LoadedEntryOffsets(built.directory)) {
    // An offset past the end is pulled back to the end. Otherwise the subtraction in the read
    // call-back would wrap around to a huge count; this way the first read returns 0 and the
    // decoder reports a failure.
    size_t at = std::min<size_t>(offset, built.file.size());
    const ExplodeStatus status = Explode(
        [&](std::span<uint8_t> buffer) {
          const size_t n = std::min(buffer.size(), built.file.size() - at);
          std::copy_n(built.file.begin() + static_cast<std::ptrdiff_t>(at), n, buffer.begin());
          at += n;
          // Fits in 16 bits because the decoder asks for at most 2048 bytes at a time.
          return static_cast<uint16_t>(n);
        },
        [&](std::span<const uint8_t> piece) {
          reference.store.insert(reference.store.end(), piece.begin(), piece.end());
        },
        std::span<uint8_t, kExplodeWorkAreaSize>(work.data(), kExplodeWorkAreaSize));
    // One failure marks the whole result but does not end the loop, just as the loader goes on to
    // the remaining entries.
    reference.damaged = reference.damaged || status != ExplodeStatus::kOk;
  }
  reference.exploded = reference.store.size();
  return reference;
}

// Directories whose offsets do not lie back to back: each stream is still
// read up to its own end code, wherever the other entries start.
struct LayoutRow {
  std::string name;
  std::function<void(format::DataDirectory&)> patch;
};

// GoogleTest finds this by its argument type and prints the row's name; without it, it would dump
// the bytes of the struct.
void PrintTo(const LayoutRow& row, std::ostream* out) {
  *out << row.name;
}

class OddLayout : public DataLoaderTest, public ::testing::WithParamInterface<LayoutRow> {};

TEST_P(OddLayout, LoadsAsDecodingEachStreamToTheFileEndDoes) {
  const authoring::BuiltIssue built = Write(testing::SmallIssue(), Patched(GetParam().patch));
  const Reference reference = DecodeEachToTheFileEnd(built);

  ExtendedMemory memory(65535);
  const Outcome outcome = Load(memory, file_);
  // Compared for damaged layouts as well, so a failing stream must have given just as many bytes
  // in the loader as in the reference.
  EXPECT_EQ(outcome.nextStoreOffset, reference.exploded);
  EXPECT_EQ(outcome.damaged, reference.damaged);
  // A damaged load returns no issue and hence no store handle, so the contents can be compared
  // only when every stream decoded.
  if (!reference.damaged) {
    ASSERT_TRUE(outcome.issue) << outcome.console;
    EXPECT_EQ(StoreBytes(memory, outcome.issue->storeHandle, 0, reference.store.size()), reference.store);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, OddLayout,
                         ::testing::Values(LayoutRow{"ALaterEntryStartsInsideAStream",
                                                     [](format::DataDirectory& d) {
                                                       // Ten bytes into a stream there need not be a valid
                                                       // header. Whether this layout counts as damaged is
                                                       // left to the reference decoding instead of being
                                                       // fixed in the row.
                                                       d.texts[0].offset = d.galleries[0].offset + 10;
                                                     }},
                                           LayoutRow{"TwoEntriesShareAStream",
                                                     [](format::DataDirectory& d) {
                                                       // Both galleries explode the same stream, and the
                                                       // store holds its output twice, once for each entry.
                                                       d.galleries[1].offset = d.galleries[0].offset;
                                                     }},
                                           LayoutRow{"EntriesInReverseFileOrder",
                                                     [](format::DataDirectory& d) {
                                                       // Only the offsets change places. Entries are still
                                                       // loaded in directory order, so the loader has to
                                                       // move backwards in the file, and the two contents
                                                       // end up in each other's place in the store.
                                                       std::swap(d.galleries[0].offset,
                                                                 d.texts[d.textCount - 1].offset);
                                                     }}),
                         [](const ::testing::TestParamInfo<LayoutRow>& test) { return test.param.name; });

}  // namespace
}  // namespace dovrel::store
