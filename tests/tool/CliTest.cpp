// The command line: help, version, exit codes and messages.

#include <gtest/gtest.h>

#include "ToolRunner.h"
#include "authoring/IssueBuilder.h"
#include "support/IssueFixtures.h"

namespace dovrel::testing {
namespace {

TEST(Cli, HelpListsEveryCommand) {
  const ToolResult help = RunTool({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* command : {"unpack", "pack", "check", "font"}) {
    // The line break, the indent and the space after the name make this match a row of the command
    // list, not a mention of the command in running text.
    EXPECT_NE(help.out.find("\n  " + std::string{command} + " "), std::string::npos) << command << help.out;
  }
  EXPECT_EQ(help.err, "");
}

TEST(Cli, EveryCommandHasHelp) {
  for (const char* command : {"unpack", "pack", "check", "font"}) {
    for (const char* form : {"--help", "-h"}) {
      const ToolResult help = RunTool({command, form});
      EXPECT_EQ(help.exitCode, 0) << command;
      // rfind with position 0 tries the start alone, so this asks whether the help begins with the
      // usage line.
      EXPECT_EQ(help.out.rfind("Usage: dovrel-tool " + std::string{command} + " ", 0), 0) << help.out;
    }
    // "help check" and "check --help" must print the same text.
    EXPECT_EQ(RunTool({"help", command}).out, RunTool({command, "--help"}).out);
  }
}

TEST(Cli, VersionIsTheViewersVersion) {
  const ToolResult version = RunTool({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // The whole output is compared, so an added line would fail as well as a wrong version.
  EXPECT_EQ(version.out, "dovrel-tool " + std::string(DOVREL_PROJECT_VERSION) + "\n");
}

// The help points where an installed system has the documents.
TEST(Cli, HelpNamesTheManualPageAndTheInstalledDocuments) {
  const ToolResult help = RunTool({"--help"});
  EXPECT_NE(help.out.find("man dovrel-tool"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("/share/doc/dovrel/issue-format.md"), std::string::npos) << help.out;
  // A relative docs/ path would mean nothing to a reader outside the source tree.
  EXPECT_EQ(help.out.find(" docs/"), std::string::npos) << help.out;
}

// After "--" a word is an argument, however it looks.
TEST(Cli, HelpAfterTheEndOfOptionsIsAnArgument) {
  TempDir dir;
  const ToolResult check = RunTool({"check", "--", "-h"});
  // Exit code 1 tells the readings apart: help would give 0 and bad usage 2, while a file that
  // cannot be opened gives 1. The test relies on the working folder holding no file called "-h".
  EXPECT_EQ(check.exitCode, 1) << check.out;
  EXPECT_NE(check.err.find("-h: cannot open"), std::string::npos) << check.err;
  EXPECT_EQ(RunTool({"check", "-h", "--"}).exitCode, 0) << "before it, help is help";
}

struct Misuse {
  std::vector<std::string> arguments;
  std::string message;  // on standard error
};

// Exit code 2 is for a wrong command line, 1 for a file that cannot be used. The files named here
// are not created by the test, so the complaint must concern the arguments and not a missing file.
TEST(Cli, BadUsageExitsWithTwo) {
  const std::vector<Misuse> misuses = {
      {{}, "Usage: dovrel-tool COMMAND"},
      {{"unbox", "x.dat"}, "unknown command 'unbox'"},
      {{"check"}, "dovrel-tool check: no data file given"},
      {{"check", "a.dat", "b.dat"}, "dovrel-tool check: give one data file"},
      {{"check", "--colour", "a.dat"}, "dovrel-tool check: unknown option '--colour'"},
      {{"unpack", "a.dat"}, "dovrel-tool unpack: no output folder given (-o DIR)"},
      {{"pack", "src", "-o"}, "dovrel-tool pack: option '-o' needs a value"},
      {{"font", "x.psf", "--force"}, "dovrel-tool font: unknown option '--force'"},
  };
  for (const Misuse& misuse : misuses) {
    const ToolResult result = RunTool(misuse.arguments);
    EXPECT_EQ(result.exitCode, 2) << misuse.message;
    // The message may be part of a longer output, such as the usage text printed when no command
    // is given.
    EXPECT_NE(result.err.find(misuse.message), std::string::npos) << result.err;
  }
}

// The data file as the viewer finds it: in any letter case, as DOS archives
// hold it.
struct DataFileCase {
  // Becomes part of the test's name unchanged, so it may hold letters, digits and underscores
  // only.
  const char* name;
  std::vector<std::string> files;  // made in the folder, each a data file
  std::string given;               // "@" stands for the folder
  std::string err;                 // all of standard error, "@" as above
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the struct's contents.
void PrintTo(const DataFileCase& c, std::ostream* out) {
  *out << c.name;
}

class CliDataFile : public ::testing::TestWithParam<DataFileCase> {};

TEST_P(CliDataFile, IsFoundAsTheViewerFindsIt) {
  const DataFileCase& c = GetParam();
  TempDir dir;
  // Puts the temporary folder's path in place of "@". The path differs from run to run, so the
  // table cannot hold it; the argument and the expected message both pass through here.
  const auto resolve = [&dir](std::string text) {
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
      text.replace(at, 1, dir.Path().string());
    }
    return text;
  };
  for (const std::string& file : c.files) {
    // Every file gets the same valid content, so the exit code cannot show which spelling was
    // read; the message on standard error does.
    WriteBytes(dir / file, authoring::BuildDataFile(SmallIssue()));
  }
  for (const char* command : {"check", "unpack"}) {
    std::vector<std::string> arguments = {command, resolve(c.given), "--quiet"};
    // unpack needs an output folder, so its argument list replaces the one made for check.
    if (std::string(command) == "unpack") {
      arguments = {command, resolve(c.given), "-o", (dir / "source").string()};
    }
    const ToolResult run = RunTool(arguments);
    EXPECT_EQ(run.exitCode, 0) << command << ": " << run.err;
    // Compared whole: where the case expects nothing, any notice at all fails the test.
    EXPECT_EQ(run.err, resolve(c.err)) << command;
  }
}

// In the last case neither file has the exact spelling asked for, so both match by letters alone
// and the tool must name its choice. It needs a file system that tells letter cases apart;
// elsewhere the two writes would land in one file.
INSTANTIATE_TEST_SUITE_P(
    Names, CliDataFile,
    ::testing::Values(DataFileCase{"DosCasedByItsOwnName", {"DOVREL4.DAT"}, "@/DOVREL4.DAT", ""},
                      DataFileCase{"DosCasedByLowerCasePath", {"DOVREL4.DAT"}, "@/dovrel4.dat", ""},
                      DataFileCase{"ExactPathOfAnyName", {"issue5.dat"}, "@/issue5.dat", ""},
                      DataFileCase{
                          "TwoSpellings",
                          {"DOVREL4.DAT", "Dovrel4.dat"},
                          "@/dovrel4.dat",
                          "dovrel-tool: @ holds DOVREL4.DAT and Dovrel4.dat; DOVREL4.DAT is read\n"}),
    [](const ::testing::TestParamInfo<DataFileCase>& param) { return std::string(param.param.name); });

TEST(Cli, AFileThatCannotBeReadExitsWithOne) {
  TempDir dir;
  const ToolResult check = RunTool({"check", (dir / "missing.dat").string()});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_NE(check.err.find((dir / "missing.dat").string() + ": cannot open"), std::string::npos) << check.err;
  // For pack the missing input shows up as the issue.txt it looks for inside the source folder.
  const ToolResult pack = RunTool({"pack", (dir / "nowhere").string(), "-o", (dir / "out.dat").string()});
  EXPECT_EQ(pack.exitCode, 1);
  EXPECT_NE(pack.err.find("issue.txt: no such file"), std::string::npos) << pack.err;
}

TEST(Cli, UnpackKeepsAnExistingSourceUnlessForced) {
  TempDir dir;
  WriteBytes(dir / "in.dat", authoring::BuildDataFile(SmallIssue()));
  const std::vector<std::string> unpack = {"unpack", (dir / "in.dat").string(), "-o", (dir / "src").string()};
  // An assertion, because the refusal below means something only once the first run has left a
  // source behind.
  ASSERT_EQ(RunTool(unpack).exitCode, 0);
  const ToolResult again = RunTool(unpack);
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("already holds an issue source (--force writes over it)"), std::string::npos)
      << again.err;
  // The same command with one word added, so that --force alone accounts for the different
  // outcome.
  std::vector<std::string> forced = unpack;
  forced.push_back("--force");
  EXPECT_EQ(RunTool(forced).exitCode, 0);
}

}  // namespace
}  // namespace dovrel::testing
