#pragma once
// What the viewer's own command line asks before the magazine sees it:
// help or version as the only parameter, and a first parameter that names
// the issue (its folder, or its data file). Everything else is the
// magazine's, unchanged.

#include <filesystem>
#include <string>
#include <vector>

namespace dovrel::driver {

struct CommandLine {
  // kNoIssue: the first parameter looks like a path but names no issue.
  enum class Action { kRun, kHelp, kVersion, kNoIssue };
  Action action = Action::kRun;
  // The magazine's parameters: the sound options (or "/SOUND").
  std::vector<std::string> parameters;
  // Where the issue's files are, spelt as on disk (DOS found them in any
  // letter case); the current folder when no parameter named it.
  std::filesystem::path dataFile;
  std::filesystem::path moduleFile;
  // Lines for standard error: which of two spellings was taken, or, for
  // kNoIssue, what the first parameter named.
  std::vector<std::string> notes;
};

// `arguments` without the program's name. A first parameter names the issue
// when it is an existing folder, or a path whose last part is dovrel4.dat in
// any letter case; "/SOUND" in any letter case never does, so the usage text
// stays reachable. One that looks like a path (a '/' after its first
// character, or a name ending in .dat) and names no issue is kNoIssue; any
// other is a sound option, as it always was.
CommandLine ReadCommandLine(const std::vector<std::string>& arguments);

// The issue's name for the window title: the folder of its data file.
std::string IssueName(const std::filesystem::path& dataFile);

// The texts of --help and --version, each ending in a line end.
std::string HelpText();
std::string VersionText();

}  // namespace dovrel::driver
