#pragma once
// The one exit route. A fatal path does its own cleanup (text mode, releasing
// the store, as its message requires), then throws ProgramEnd; main catches
// it, tears the host down and returns the exit code.

#include <string>

namespace dovrel::host {

struct ProgramEnd {
  int exitCode = 0;
};

// An error the DOS run-time reported itself (a failed read of the data file,
// an exhausted heap): main prints one line naming `what` and returns `code`.
struct RuntimeError {
  int code = 0;
  std::string what;
};

// Exit codes of the run-time's own error reports.
inline constexpr int kExitDiskRead = 100;
inline constexpr int kExitHeapOverflow = 203;
// The headless host stops a program that outlives its script by 60 s.
inline constexpr int kExitHeadlessStuck = 99;

}  // namespace dovrel::host
