// The viewer's own reading of its command line: help and version only as
// the sole parameter, a first parameter that names the issue (its files
// found in any letter case, as DOS found them), one that looks like a path
// and names nothing refused, and the rest handed to the magazine unchanged.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/CommandLine.h"
#include "support/IssueFixtures.h"

namespace dovrel::driver {
namespace {

using Action = CommandLine::Action;

struct LineCase {
  const char* name;
  std::vector<std::string> arguments;  // "@" stands for an existing folder
  Action action;
  std::string dataFile;  // "@/..." relative to that folder
  std::vector<std::string> parameters;
  std::vector<std::string> files = {};  // made in that folder first
  std::string moduleFile = "";          // when not dovrel4.s3m beside the data file
  std::vector<std::string> notes = {};  // "@" as above
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// its messages instead of the struct's raw bytes.
void PrintTo(const LineCase& c, std::ostream* out) {
  *out << c.name;
}

class CommandLineCases : public ::testing::TestWithParam<LineCase> {
 protected:
  // Puts the folder's path in place of a leading "@": "@/dovrel4.dat" becomes that path plus
  // "/dovrel4.dat", and "@" alone the path itself. Text without it, such as "-s5", comes back
  // unchanged.
  [[nodiscard]] std::string Resolve(const std::string& text) const {
    return text.starts_with('@') ? folder_.Path().string() + text.substr(1) : text;
  }
  // GoogleTest builds a new fixture for each case, so a case's arguments and its expected values
  // resolve against the same folder.
  testing::TempDir folder_;
};

TEST_P(CommandLineCases, Reads) {
  const LineCase& c = GetParam();
  std::vector<std::string> arguments;
  for (const auto& a : c.arguments) {
    arguments.push_back(Resolve(a));
  }
  for (const auto& f : c.files) {
    testing::WriteBytes(folder_ / f, std::vector<uint8_t>{1});
  }
  const CommandLine line = ReadCommandLine(arguments);
  EXPECT_EQ(line.action, c.action);
  std::vector<std::string> notes;
  for (const auto& n : c.notes) {
    notes.push_back(Resolve(n));
  }
  EXPECT_EQ(line.notes, notes);
  if (c.action == Action::kRun) {
    EXPECT_EQ(line.dataFile.string(), Resolve(c.dataFile));
    if (c.moduleFile.empty()) {
      EXPECT_EQ(line.moduleFile.parent_path(), line.dataFile.parent_path());
      EXPECT_EQ(line.moduleFile.filename(), "dovrel4.s3m");
    } else {
      EXPECT_EQ(line.moduleFile.string(), Resolve(c.moduleFile));
    }
    std::vector<std::string> parameters;
    for (const auto& p : c.parameters) {
      parameters.push_back(Resolve(p));
    }
    EXPECT_EQ(line.parameters, parameters);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineCases,
    ::testing::Values(
        LineCase{"None", {}, Action::kRun, "dovrel4.dat", {}},
        LineCase{"Help", {"--help"}, Action::kHelp, "", {}},
        LineCase{"ShortHelp", {"-h"}, Action::kHelp, "", {}},
        LineCase{"Version", {"--version"}, Action::kVersion, "", {}},
        // Not alone: the magazine's, which reports it as it always did.
        LineCase{"HelpWithMore", {"--help", "-s1"}, Action::kRun, "dovrel4.dat", {"--help", "-s1"}},
        LineCase{"SoundOptions", {"-s5", "-o8"}, Action::kRun, "dovrel4.dat", {"-s5", "-o8"}},
        LineCase{"Folder", {"@"}, Action::kRun, "@/dovrel4.dat", {}},
        LineCase{
            "FolderThenOptions", {"@", "-s5", "/sound"}, Action::kRun, "@/dovrel4.dat", {"-s5", "/sound"}},
        LineCase{"DataFile", {"@/dovrel4.dat", "-e"}, Action::kRun, "@/dovrel4.dat", {"-e"}, {"dovrel4.dat"}},
        LineCase{"DosCasedFolder",
                 {"@"},
                 Action::kRun,
                 "@/DOVREL4.DAT",
                 {},
                 {"DOVREL4.DAT", "DOVREL4.S3M"},
                 "@/DOVREL4.S3M"},
        LineCase{"DosCasedDataFile", {"@/DOVREL4.DAT"}, Action::kRun, "@/DOVREL4.DAT", {}, {"DOVREL4.DAT"}},
        // A lower-case name typed for a file DOS named in capitals.
        LineCase{
            "LowerCaseNameOfADosFile", {"@/dovrel4.dat"}, Action::kRun, "@/DOVREL4.DAT", {}, {"DOVREL4.DAT"}},
        LineCase{"TwoSpellingsTheExactOneAndANote",
                 {"@"},
                 Action::kRun,
                 "@/dovrel4.dat",
                 {},
                 {"Dovrel4.dat", "dovrel4.dat"},
                 "",
                 {"@ holds dovrel4.dat and Dovrel4.dat; dovrel4.dat is read"}},
        LineCase{"TwoSpellingsNeitherExact",
                 {"@"},
                 Action::kRun,
                 "@/DOVREL4.DAT",
                 {},
                 {"dovrel4.DAT", "DOVREL4.DAT"},
                 "",
                 {"@ holds DOVREL4.DAT and dovrel4.DAT; DOVREL4.DAT is read"}},
        // Looks like a path, names nothing: refused before the magazine
        // could blame the current folder.
        LineCase{
            "MissingFolder",
            {"@/nowhere/folder", "-s5"},
            Action::kNoIssue,
            "",
            {},
            {},
            "",
            {"@/nowhere/folder: no such file or folder; the first parameter names the issue's folder or its "
             "data file dovrel4.dat"}},
        LineCase{"MissingDatFile",
                 {"other.DAT"},
                 Action::kNoIssue,
                 "",
                 {},
                 {},
                 "",
                 {"other.DAT: no such file or folder; the first parameter names the issue's folder or its "
                  "data file "
                  "dovrel4.dat"}},
        LineCase{"MissingDataFileInAFolder",
                 {"@/dovrel4.dat"},
                 Action::kNoIssue,
                 "",
                 {},
                 {},
                 "",
                 {"@/dovrel4.dat: no such file or folder; the first parameter names the issue's folder or "
                  "its data "
                  "file dovrel4.dat"}},
        LineCase{"ExistingOtherFile",
                 {"@/README.md"},
                 Action::kNoIssue,
                 "",
                 {},
                 {"README.md"},
                 "",
                 {"@/README.md: not an issue; the first parameter names the issue's folder or its data file "
                  "dovrel4.dat"}},
        // No '/' after the first character and no .dat: a sound option, as
        // the magazine always read it (it names the bad one itself).
        LineCase{"PlainWordIsAnOption", {"README.md"}, Action::kRun, "dovrel4.dat", {"README.md"}},
        LineCase{"SlashOptionIsAnOption", {"/s4", "-pE80"}, Action::kRun, "dovrel4.dat", {"/s4", "-pE80"}},
        LineCase{"FolderSecondIsAnOption", {"-s5", "@"}, Action::kRun, "dovrel4.dat", {"-s5", "@"}},
        LineCase{"UsageStaysTheMagazines", {"/SoUnD"}, Action::kRun, "dovrel4.dat", {"/SoUnD"}}),
    [](const ::testing::TestParamInfo<LineCase>& param) { return std::string(param.param.name); });

// A bare file name has no folder part, so the name must come from the working directory; it is
// looked up at run time to let the test pass wherever it is started.
TEST(CommandLine, IssueNameIsTheDataFilesFolder) {
  EXPECT_EQ(IssueName("/srv/issues/four/dovrel4.dat"), "four");
  EXPECT_EQ(IssueName("dovrel4.dat"), std::filesystem::current_path().filename().string());
}

}  // namespace
}  // namespace dovrel::driver
