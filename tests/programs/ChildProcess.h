#pragma once
// Runs a built program as a child process with its own environment and
// folder, and collects its standard output, standard error and exit code.
// A run has a wall-clock bound; `interruptAfterMs` sends SIGINT first, as a
// user pressing Ctrl+C would; `interruptOnOutput` sends it once standard
// output holds that text.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dovrel::testing {

struct ChildResult {
  int exitCode = -1;  // -1: did not exit by itself (killed at the bound)
  std::string out;
  std::string err;
};

struct ChildOptions {
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;  // added to a minimal PATH/HOME environment
  std::filesystem::path folder;
  std::optional<int> interruptAfterMs;
  std::optional<std::string> interruptOnOutput;
  int boundMs = 60000;
};

ChildResult RunChild(const std::string& program, const ChildOptions& options);

}  // namespace dovrel::testing
