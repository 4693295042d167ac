#pragma once
// What a killed run leaves beside its outputs: the writers work under
// names that carry their process id (".out.dat.PID.N.partial",
// ".DIR.staging-PID-N"), and a run killed halfway never removes them. A
// writer removes the leftovers of its own target when it starts: those whose
// process is gone, never those of a run still going.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace dovrel::codec {

// The pattern of one writer's names: prefix, the process id, separator, an
// attempt number, suffix (".out.dat." PID "." N ".partial").
struct LeftoverPattern {
  std::string prefix;
  std::string separator;
  std::string suffix;
};

// The process id in `name` when it has the pattern's form, else 0.
pid_t LeftoverProcess(const std::string& name, const LeftoverPattern& pattern);

// Whether no process of that id runs (one of another user's counts as
// running).
bool ProcessGone(pid_t process);

// The entries of `folder` with the pattern whose process is gone (never
// this process's own).
std::vector<std::filesystem::path> Leftovers(const std::filesystem::path& folder,
                                             const LeftoverPattern& pattern);

// Removes the leftover regular files of that pattern (a temporary file
// name never names anything else).
void RemoveLeftoverFiles(const std::filesystem::path& folder, const LeftoverPattern& pattern);

}  // namespace dovrel::codec
