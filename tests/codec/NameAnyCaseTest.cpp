// Finding an issue's files whatever the case of their names.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codec/NameAnyCase.h"
#include "support/IssueFixtures.h"

namespace dovrel::testing {
namespace {

namespace fs = std::filesystem;

// One folder listing and what the search must make of it: the file taken, and the remaining
// spellings it has to report.
struct AnyCaseCase {
  const char* name;
  std::vector<std::string> entries;  // files made in the folder
  std::string taken;                 // "" when none is found
  std::vector<std::string> others;
};

class AnyCase : public ::testing::TestWithParam<AnyCaseCase> {};

TEST_P(AnyCase, TakesTheExactSpellingFirstAndNamesTheOthers) {
  const auto& test = GetParam();
  const TempDir dir;
  // Two entries that differ only in case are two files only on a case-sensitive file system.
  for (const auto& entry : test.entries) {
    std::ofstream(dir / entry) << "x";
  }
  const auto found = codec::FindNameAnyCase(dir.Path(), "dovrel4.dat");
  if (test.taken.empty()) {
    EXPECT_FALSE(found.has_value());
    return;
  }
  // ASSERT rather than EXPECT, because the next lines dereference found.
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->path, dir / test.taken);
  EXPECT_EQ(found->others, test.others);
}

// An exact match wins even when another spelling sorts before it. Without one, byte order decides:
// 'D' is 0x44 and 'd' is 0x64, so DOVREL4.dat is taken and dovrel4.DAT goes to others.
INSTANTIATE_TEST_SUITE_P(
    Names, AnyCase,
    ::testing::Values(
        AnyCaseCase{"Exact", {"dovrel4.dat"}, "dovrel4.dat", {}},
        AnyCaseCase{"DosCapitals", {"DOVREL4.DAT"}, "DOVREL4.DAT", {}},
        AnyCaseCase{"Mixed", {"Dovrel4.Dat", "other.dat"}, "Dovrel4.Dat", {}},
        AnyCaseCase{"ExactWinsOverCapitals", {"DOVREL4.DAT", "dovrel4.dat"}, "dovrel4.dat", {"DOVREL4.DAT"}},
        AnyCaseCase{"FirstInByteOrder", {"dovrel4.DAT", "DOVREL4.dat"}, "DOVREL4.dat", {"dovrel4.DAT"}},
        AnyCaseCase{"OnlyAsciiFolds", {"dovrel4.dаt"}, "", {}},  // a Cyrillic а
        AnyCaseCase{"NoneThere", {"dovrel4.da", "dovrel4.dat.bak"}, "", {}}),
    [](const auto& param) { return std::string(param.param.name); });

// A folder that does not exist gives an empty result, not an exception.
TEST(AnyCaseFolder, AnUnlistableFolderFindsNothing) {
  const TempDir dir;
  EXPECT_FALSE(codec::FindNameAnyCase(dir / "missing", "dovrel4.dat").has_value());
}

}  // namespace
}  // namespace dovrel::testing
