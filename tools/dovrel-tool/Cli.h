#pragma once
// The command line: subcommands, their options, and the two ways a command
// fails. A UsageError (exit 2) is a command line the tool cannot follow; a
// ToolFailure (exit 1) is a file it cannot read or write or content it
// refuses. Problems found in content go through a Report instead, so that
// every one of them is listed.

#include <cstdio>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::tool {

inline constexpr std::string_view kToolName = "dovrel-tool";

inline constexpr int kExitOk = 0;
inline constexpr int kExitProblems = 1;
inline constexpr int kExitUsage = 2;

struct UsageError {
  std::string message;
};
struct ToolFailure {
  std::string message;
};

struct OptionSpec {
  std::string_view longName;  // without "--"
  char shortName = 0;         // 0 if none
  bool takesValue = false;
};

struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // by long name
  std::set<std::string> flags;                // by long name

  [[nodiscard]] bool Has(const std::string& name) const {
    return flags.count(name) > 0 || values.count(name) > 0;
  }
  [[nodiscard]] std::string Value(const std::string& name) const {
    const auto it = values.find(name);
    return it == values.end() ? std::string{} : it->second;
  }
};

// Parses "--name", "--name=value", "--name value", "-x", "-x value" and
// positional words ("--" ends the options); "--help"/"-h" is always known.
// Throws UsageError for unknown options or missing values.
Arguments ParseArguments(const std::vector<std::string>& words, const std::vector<OptionSpec>& options);

struct Streams {
  std::ostream& out;
  std::ostream& err;
};

struct Command {
  std::string_view name;
  std::string_view summary;  // one line for the tool's --help
  std::string_view help;     // the command's --help text
  int (*run)(const std::vector<std::string>& words, Streams streams);
};

// Every subcommand, in the order --help lists them.
const std::vector<Command>& Commands();

// The commands (one file each).
int RunUnpack(const std::vector<std::string>& words, Streams streams);
int RunPack(const std::vector<std::string>& words, Streams streams);
int RunCheck(const std::vector<std::string>& words, Streams streams);
int RunFont(const std::vector<std::string>& words, Streams streams);
// RunExport (export: the static web site or plain text of an issue) is in
// ExportCommand.h, beside its help text.

// A data file argument taken as the viewer takes its issue's: a path to
// dovrel4.dat is found in any letter case (DOS archives hold DOVREL4.DAT);
// when two spellings are there, `err` says which one is read.
std::string DataFileArgument(const std::string& given, std::ostream& err);

// Runs the tool on its arguments (without the program name); returns the
// exit code. Everything it prints goes to the two streams.
int RunTool(const std::vector<std::string>& words, Streams streams);

// The end of every run: what is still buffered for `out` (and its C file,
// when given) is written and checked, so that a full disk or a closed pipe
// is an error ("cannot write", exit 1), not a silent loss. Returns the code.
int FinishOutput(int code, std::ostream& out, std::FILE* file, std::ostream& err);

}  // namespace dovrel::tool
