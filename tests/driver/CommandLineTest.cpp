// The viewer's own reading of its command line: help and version only as
// the sole parameter, a first parameter that names the issue, and the rest
// handed to the magazine unchanged.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/CommandLine.h"
#include "support/IssueFixtures.h"

namespace dovrel::driver {
namespace {

using Action = CommandLine::Action;

// One command line and what must be read from it. The last two fields are checked only for kRun,
// so the help and version rows leave them empty.
struct LineCase {
  const char* name;
  std::vector<std::string> arguments;  // "@" stands for an existing folder
  Action action;
  std::string dataFile;  // "@/..." relative to that folder
  std::vector<std::string> parameters;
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
  const CommandLine line = ReadCommandLine(arguments);
  EXPECT_EQ(line.action, c.action);
  if (c.action == Action::kRun) {
    EXPECT_EQ(line.dataFile.string(), Resolve(c.dataFile));
    // The module is expected beside the data file. For a bare "dovrel4.dat" both parent paths are
    // empty, which also counts as equal.
    EXPECT_EQ(line.moduleFile.parent_path(), line.dataFile.parent_path());
    EXPECT_EQ(line.moduleFile.filename(), "dovrel4.s3m");
    std::vector<std::string> parameters;
    // Expected parameters are resolved too, since a path that isn't taken as the issue must come
    // through whole, as in OtherFileIsAnOption.
    for (const auto& p : c.parameters) {
      parameters.push_back(Resolve(p));
    }
    EXPECT_EQ(line.parameters, parameters);
  }
}

// Only the first argument can name the issue: "@" before "-s5" is consumed and sets the data file,
// while "@" after "-s5" stays a parameter and the default file is used. The test creates no
// dovrel4.dat in the folder, so the DataFile row must be accepted without one. Each row's name
// becomes part of its test's name, so names must be unique and hold only letters, digits or
// underscores.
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
        LineCase{"DataFile", {"@/dovrel4.dat", "-e"}, Action::kRun, "@/dovrel4.dat", {"-e"}},
        LineCase{"OtherFileIsAnOption", {"@/other.dat"}, Action::kRun, "dovrel4.dat", {"@/other.dat"}},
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
