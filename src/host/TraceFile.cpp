#include "host/TraceFile.h"

#include <cstdio>
#include <stdexcept>

#include "codec/Escaped.h"

namespace dovrel::host {

TraceFile::TraceFile(const std::string& path) : path_(path), file_(path) {
  if (file_.Failed()) {
    throw std::runtime_error("cannot write the trace file " + codec::Escaped(path) +
                             " (DOVREL_TRACE): " + file_.Error());
  }
}

TraceFile::~TraceFile() {
  file_.Commit();
  Report();
}

void TraceFile::Line(const std::string& line) {
  file_.Write(line);
  file_.Write(std::string_view{"\n"});
  // Flushed per line, so that a run that hangs can be watched.
  file_.Flush();
  Report();
}

void TraceFile::Report() {
  if (file_.Failed() && !reported_) {
    reported_ = true;
    std::fprintf(stderr, "dovrel: the trace file %s (DOVREL_TRACE) is lost: %s\n",
                 codec::Escaped(path_).c_str(), file_.Error().c_str());
    std::fflush(stderr);
  }
}

}  // namespace dovrel::host
