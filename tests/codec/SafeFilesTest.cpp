// Reading only regular files, writing outputs whole, keeping names inside
// their folder and echoing input without its control characters.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codec/ConfinedPath.h"
#include "codec/Escaped.h"
#include "codec/Leftovers.h"
#include "codec/OutputFile.h"
#include "codec/Png.h"
#include "codec/RegularFile.h"
#include "support/IssueFixtures.h"
#include "support/SmallDisk.h"

namespace dovrel::testing {
namespace {

namespace fs = std::filesystem;

// The temporary stream is closed at the end of the statement, so the text is in the file before
// the next step looks at it. An existing file is truncated first.
void Put(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so comparing the result with "old" or
// "new" also shows that the file is there.
std::string Get(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// make builds the file in a fresh folder and returns the path to read, which need not be the
// folder's only entry or even exist.
struct ReadCase {
  const char* name;
  std::function<fs::path(const TempDir&)> make;
  codec::ReadFailure failure;
  std::string reason;  // in the reason
};

class RegularRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RegularRead, RefusesWhatIsNotARegularFileOfASaneSize) {
  const ReadCase& c = GetParam();
  TempDir dir;
  // The limit of 16 bytes is inclusive: the regular case holds exactly 16 and is read, the
  // too_large case holds 17 and is refused.
  const codec::FileBytes read = codec::ReadRegularFile(c.make(dir).string(), 16);
  EXPECT_EQ(read.failure, c.failure) << read.reason;
  EXPECT_NE(read.reason.find(c.reason), std::string::npos) << read.reason;
  // Ties Ok() to the content: a refused read must report failure and hand back no bytes, while a
  // successful one may be empty.
  EXPECT_EQ(read.Ok(), !read.bytes.empty() || c.failure == codec::ReadFailure::kNone);
}

INSTANTIATE_TEST_SUITE_P(Files, RegularRead,
                         ::testing::Values(ReadCase{"regular",
                                                    [](const TempDir& d) {
                                                      Put(d / "f", "sixteen bytes ok");
                                                      return d / "f";
                                                    },
                                                    codec::ReadFailure::kNone, ""},
                                           ReadCase{"missing", [](const TempDir& d) { return d / "none"; },
                                                    codec::ReadFailure::kCannotOpen, "No such file"},
                                           ReadCase{"folder", [](const TempDir& d) { return d.Path(); },
                                                    codec::ReadFailure::kNotRegular, "a folder"},
                                           // A FIFO without a writer would block a plain open for ever.
                                           ReadCase{"fifo",
                                                    [](const TempDir& d) {
                                                      ::mkfifo((d / "p").c_str(), 0600);
                                                      // Nothing opens the other end, so the reader has to
                                                      // find out that this is a FIFO without waiting on
                                                      // it.
                                                      return d / "p";
                                                    },
                                                    codec::ReadFailure::kNotRegular, "a FIFO"},
                                           ReadCase{"too_large",
                                                    [](const TempDir& d) {
                                                      Put(d / "f", std::string(17, 'x'));
                                                      return d / "f";
                                                    },
                                                    codec::ReadFailure::kTooLarge, "more than the 16"}),
                         [](const auto& param) { return std::string{param.param.name}; });

// One target for a single write: make sets it up, link says how a symbolic link in the final place
// is treated, and check inspects the folder afterwards, whether the write succeeded or not.
struct WriteCase {
  const char* name;
  // Prepares the target; returns the path written to.
  std::function<fs::path(const TempDir&)> make;
  codec::FinalLink link;
  // Otherwise a part of the message that must come back, not the whole of it.
  std::string error;  // empty: the write succeeds
  // What must hold afterwards.
  std::function<void(const TempDir&)> check;
};

class WholeWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WholeWrite, ReplacesOnlyWhatItShould) {
  const WriteCase& c = GetParam();
  TempDir dir;
  // make runs before the write and check after it, both on the same folder, so check can look for
  // what make put there.
  const fs::path target = c.make(dir);
  const std::string text = "new";
  // The writer takes bytes, so the string's characters are passed as a pointer and a length; text
  // has to live until the call returns. The result is an error message, empty on success.
  const std::string error = codec::WriteWholeFile(
      target.string(), {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, c.link);
  if (c.error.empty()) {
    EXPECT_EQ(error, "");
  } else {
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  // Runs for failures too: a refused write must leave the target as make created it.
  c.check(dir);
  // No temporary file is ever left behind.
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
    EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, WholeWrite,
    ::testing::Values(WriteCase{"new_file", [](const TempDir& d) { return d / "out"; },
                                codec::FinalLink::kFollow, "",
                                [](const TempDir& d) { EXPECT_EQ(Get(d / "out"), "new"); }},
                      WriteCase{"existing_file",
                                [](const TempDir& d) {
                                  Put(d / "out", "old");
                                  // Mode 0640 is unlike what a new file usually gets, such as 0644
                                  // or 0600, so the check can tell a kept mode from a default one.
                                  fs::permissions(d / "out", fs::perms::owner_read | fs::perms::owner_write |
                                                                 fs::perms::group_read);
                                  return d / "out";
                                },
                                codec::FinalLink::kFollow, "",
                                [](const TempDir& d) {
                                  EXPECT_EQ(Get(d / "out"), "new");
                                  // The content is replaced but the mode has to survive. A new
                                  // file renamed over the old one brings its own mode, so the
                                  // writer must carry the old one across. The mask leaves only the
                                  // read, write and execute bits to compare.
                                  EXPECT_EQ(
                                      fs::status(d / "out").permissions() & fs::perms::all,
                                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
                                }},
                      // The link stays a link; its target gets the bytes.
                      WriteCase{"symlink_followed",
                                [](const TempDir& d) {
                                  Put(d / "real", "old");
                                  // The relative target "real" is resolved from the link's own
                                  // folder, not from the working directory.
                                  fs::create_symlink("real", d / "link");
                                  return d / "link";
                                },
                                codec::FinalLink::kFollow, "",
                                [](const TempDir& d) {
                                  // Both halves matter: renaming over the link itself would put
                                  // "new" at its path, but would turn the link into a plain file
                                  // and leave real with "old".
                                  EXPECT_TRUE(fs::is_symlink(d / "link"));
                                  EXPECT_EQ(Get(d / "real"), "new");
                                }},
                      WriteCase{"symlink_refused",
                                [](const TempDir& d) {
                                  Put(d / "real", "old");
                                  fs::create_symlink("real", d / "link");
                                  return d / "link";
                                },
                                codec::FinalLink::kRefuse, "symbolic link",
                                [](const TempDir& d) {
                                  // The refusal must come before anything is touched: the link is
                                  // still there and the file behind it still has its old bytes.
                                  EXPECT_TRUE(fs::is_symlink(d / "link"));
                                  EXPECT_EQ(Get(d / "real"), "old");
                                }},
                      // Renaming over a FIFO would replace it; nobody reads it, so the
                      // write fails at once instead of blocking.
                      WriteCase{"fifo_without_reader",
                                [](const TempDir& d) {
                                  ::mkfifo((d / "p").c_str(), 0600);
                                  return d / "p";
                                },
                                codec::FinalLink::kFollow, "nobody reads",
                                [](const TempDir& d) { EXPECT_TRUE(fs::is_fifo(d / "p")); }},
                      WriteCase{"folder",
                                [](const TempDir& d) {
                                  // A folder in the target's place is an error, and it is still a
                                  // folder afterwards.
                                  fs::create_directory(d / "f");
                                  return d / "f";
                                },
                                codec::FinalLink::kFollow, "is a folder",
                                [](const TempDir& d) { EXPECT_TRUE(fs::is_directory(d / "f")); }},
                      WriteCase{"missing_folder", [](const TempDir& d) { return d / "none" / "out"; },
                                codec::FinalLink::kFollow, "cannot create a file in",
                                [](const TempDir& d) { EXPECT_FALSE(fs::exists(d / "none")); }}),
    [](const auto& param) { return std::string{param.param.name}; });

// A full disk: the old file stays whole, and the failure is reported.
TEST(WholeWrite, AFullDiskKeepsTheOldFile) {
  TempDir dir;
  // Declared after dir and so destroyed before it, while the folder that holds the mount point
  // still exists.
  const SmallDisk disk(dir / "disk");
  // Mounting needs privileges, so an ordinary user's run skips the test instead of failing it.
  if (!disk.Mounted()) {
    GTEST_SKIP() << "a small tmpfs needs root";
  }
  Put(disk / "out", "old");
  // 256 KiB, which has to be more than the small disk can hold for the write to run out of space.
  const std::vector<uint8_t> big(256 * 1024, 7);
  const std::string error = codec::WriteWholeFile((disk / "out").string(), big);
  EXPECT_NE(error.find("No space left"), std::string::npos) << error;
  EXPECT_EQ(Get(disk / "out"), "old");
  // Counts entries instead of looking for a name, so a leftover under any name would make it 2.
  // The one entry is out.
  EXPECT_EQ(std::distance(fs::directory_iterator(disk.Path()), fs::directory_iterator()), 1);
  // Screenshots go the same way: no truncated PNG is left behind.
  std::vector<uint8_t> noise(size_t{640} * 480 * 3);
  uint32_t state = 2463534242U;  // xorshift: noise that does not compress
  // The picture is 640 * 480 * 3 = 921600 bytes. Even pixels would shrink to a PNG that fits on
  // the disk, and the expected failure would not happen. The state must start non-zero, since
  // xorshift never leaves zero.
  for (uint8_t& byte : noise) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<uint8_t>(state);
  }
  EXPECT_NE(codec::WritePngRgb((disk / "shot.png").string(), 640, 480, noise), "");
  EXPECT_FALSE(fs::exists(disk / "shot.png"));
}

// Several files as one: a failure at any of them leaves none of the set,
// and the files that were there before stay as they were.
struct SetCase {
  // One way for the middle file of a three-file set to fail. prepare runs in the folder before the
  // write, and error is a part of the message, beginning with the name of the file at fault.
  const char* name;
  const char* disk;  // a small tmpfs as the folder, or nullptr for a plain one
  // Called once old.txt exists, so a case can link to it.
  std::function<void(const fs::path& folder)> prepare;
  std::string error;
};

// The set is written in one call, and the tests look at what remains of the files before and after
// the one that fails.
class FileSet : public ::testing::TestWithParam<SetCase> {};

TEST_P(FileSet, IsWrittenWholeOrNotAtAll) {
  const SetCase& c = GetParam();
  TempDir dir;
  // Stays null for the cases that need no full disk, so those also run without root. It is
  // declared after dir so that it goes first.
  std::unique_ptr<SmallDisk> disk;
  if (c.disk != nullptr) {
    disk = std::make_unique<SmallDisk>(dir / "disk", c.disk);
    if (!disk->Mounted()) {
      GTEST_SKIP() << "a small tmpfs needs root";
    }
  }
  const fs::path folder = disk ? disk->Path() : dir.Path();
  // Stands for a file from an earlier run that the set would replace.
  Put(folder / "old.txt", "old");
  c.prepare(folder);
  const std::vector<uint8_t> small(100, 1);
  // 200 KiB is 204800 bytes, more than the 65536 of the 64k disk, while the 100 bytes of small
  // fit. The full disk is therefore met at the second file, not the first.
  const std::vector<uint8_t> big(size_t{200} * 1024, 2);
  // The order carries the test: a.png can be written, a.idx is the one that fails, and old.txt
  // comes after it. Writing each file straight to its final name would leave a.png behind.
  const std::vector<codec::WholeFile> files = {{(folder / "a.png").string(), small},
                                               {(folder / "a.idx").string(), big},
                                               {(folder / "old.txt").string(), small}};
  // kRefuse is what makes the link case fail; the other two cases fail for reasons of their own.
  const std::string error = codec::WriteWholeFiles(files, codec::FinalLink::kRefuse);
  EXPECT_NE(error.find(c.error), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(folder / "a.png")) << "the first file of the set was left";
  // Neither replaced nor removed. In the link case this also shows that nothing was written
  // through a.idx, which points here.
  EXPECT_EQ(Get(folder / "old.txt"), "old");
  for (const auto& entry : fs::directory_iterator(folder)) {
    // A temporary name such as .out.dat.4242.0.partial has .partial as its extension, so this
    // catches one left by any file of the set.
    EXPECT_NE(entry.path().extension(), ".partial") << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FileSet,
    ::testing::Values(
        SetCase{"full_disk", "size=64k", [](const fs::path&) {}, "a.idx: cannot write: No space left"},
        SetCase{"a_folder_in_the_set", nullptr, [](const fs::path& f) { fs::create_directory(f / "a.idx"); },
                "a.idx: is a folder"},
        SetCase{"a_link_in_the_set", nullptr,
                [](const fs::path& f) { fs::create_symlink("old.txt", f / "a.idx"); },
                "a.idx: is a symbolic link"}),
    [](const auto& param) { return std::string{param.param.name}; });

// Only a writer's own temporary names count as leftovers: a reader's file
// that merely looks like one is never removed.
struct LeftoverCase {
  // A file name and the process id that must be read from it.
  const char* name;
  std::string file;
  pid_t process;  // 0: not a leftover of out.dat
};

class LeftoverName : public ::testing::TestWithParam<LeftoverCase> {};

TEST_P(LeftoverName, CarriesTheProcessOnlyInTheWritersForm) {
  // The three parts frame two numbers: prefix, process, separator, attempt, suffix. In
  // .out.dat.4242.17.partial the process is 4242 and the attempt 17.
  const codec::LeftoverPattern partial{".out.dat.", ".", ".partial"};
  EXPECT_EQ(codec::LeftoverProcess(GetParam().file, partial), GetParam().process);
}

// The whole name has to fit. The file of out.dat.old shares the prefix, but "old" stands where the
// process number belongs. A missing attempt, a sign or text after the suffix also gives 0, and so
// does 99999999999, which is beyond a 32-bit process id (at most 2147483647).
INSTANTIATE_TEST_SUITE_P(Names, LeftoverName,
                         ::testing::Values(LeftoverCase{"the_writers_own", ".out.dat.4242.0.partial", 4242},
                                           LeftoverCase{"a_later_attempt", ".out.dat.4242.17.partial", 4242},
                                           LeftoverCase{"another_target", ".out.dat.old.4242.0.partial", 0},
                                           LeftoverCase{"no_attempt", ".out.dat.4242.partial", 0},
                                           LeftoverCase{"a_sign", ".out.dat.-1.0.partial", 0},
                                           LeftoverCase{"past_the_suffix", ".out.dat.4242.0.partial.bak", 0},
                                           LeftoverCase{"the_target_itself", "out.dat", 0},
                                           LeftoverCase{"an_id_too_big", ".out.dat.99999999999.0.partial",
                                                        0}),
                         [](const auto& param) { return std::string{param.param.name}; });

// A name as it might be given, taken relative to the src folder, and whether it may be used.
struct ConfineCase {
  const char* name;
  std::string path;
  bool inside;
};

class Confined : public ::testing::TestWithParam<ConfineCase> {};

TEST_P(Confined, NamesStayInsideTheirFolder) {
  const ConfineCase& c = GetParam();
  TempDir dir;
  fs::create_directory(dir / "src");
  fs::create_directory(dir / "src" / "sub");
  // Lies beside src and really exists, so ../outside is refused for where it leads and not because
  // nothing is there.
  Put(dir / "outside", "x");
  // One link leads out of src and one stays within it. The text of a name alone cannot tell them
  // apart; the links have to be resolved.
  fs::create_symlink(dir / "outside", dir / "src" / "out-link");
  fs::create_symlink("sub", dir / "src" / "in-link");
  std::string why;
  // Only the presence of a result is compared; why is printed if the check fails.
  EXPECT_EQ(codec::ConfinedPath(dir / "src", c.path, why).has_value(), c.inside) << why;
}

// Names are judged by where they end up: sub/../sub/a.png contains a dot-dot but stays inside, so
// it is accepted. No a.png is ever created, so a name may be accepted before its file exists.
INSTANTIATE_TEST_SUITE_P(Names, Confined,
                         ::testing::Values(ConfineCase{"plain", "sub/a.png", true},
                                           ConfineCase{"link_inside", "in-link/a.png", true},
                                           ConfineCase{"dot_dot", "../outside", false},
                                           ConfineCase{"dot_dot_back_in", "sub/../sub/a.png", true},
                                           ConfineCase{"absolute", "/etc/passwd", false},
                                           ConfineCase{"link_outside", "out-link", false}),
                         [](const auto& param) { return std::string{param.param.name}; });

// Control bytes, 0x7f included, become a visible backslash, x and two hex digits, so a terminal
// does not act on them.
TEST(Escaped, ShowsControlCharactersAndCutsLongValues) {
  struct Case {
    std::string value;
    std::string shown;
  };
  // Used to put a character across the cut. 199 letters and these two bytes make 201, one over the
  // limit of 200. Cutting at 200 would keep half the character, so the cut moves back to 199 and
  // the dots follow.
  const std::string cyrillic = "\xD0\x96";  // two bytes
  for (const Case& c : std::vector<Case>{{"plain", "plain"},
                                         {"\x1b]2;title\x07", "\\x1b]2;title\\x07"},
                                         {"tab\there\x7f", "tab\\x09here\\x7f"},
                                         {std::string(201, 'a'), std::string(200, 'a') + "..."},
                                         {std::string(199, 'a') + cyrillic, std::string(199, 'a') + "..."}}) {
    EXPECT_EQ(codec::Escaped(c.value), c.shown);
  }
}

}  // namespace
}  // namespace dovrel::testing
