#pragma once
// The DOVREL_TRACE file: one line per host event, written as they come and
// put in place when the run ends. A failed write (a full disk) is reported
// on standard error once and leaves no partial trace behind.

#include <memory>
#include <string>

#include "codec/OutputFile.h"

namespace dovrel::host {

class TraceFile {
 public:
  // Throws std::runtime_error when the file cannot be created.
  explicit TraceFile(const std::string& path);
  ~TraceFile();
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  void Line(const std::string& line);

 private:
  void Report();

  std::string path_;
  codec::OutputFile file_;
  bool reported_ = false;
};

}  // namespace dovrel::host
