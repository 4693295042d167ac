#include "host/TraceFile.h"

#include <cstdio>
#include <stdexcept>

#include "codec/Crc32.h"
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
  // Flushed per line: a full disk is reported when it happens, and a run
  // that hangs leaves its lines in the temporary file beside the target
  // (the target itself appears only when the run ends).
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

std::string TraceFile::Format(uint64_t ms, std::string_view event) {
  std::string line = std::to_string(ms);
  line += ' ';
  line += event;
  return line;
}

std::string TraceFile::ModeRefused(uint16_t mode) {
  char text[32];
  std::snprintf(text, sizeof text, "mode 0x%x refused", static_cast<unsigned>(mode));
  return text;
}

std::string TraceFile::DacEvent(std::span<const uint8_t, 768> dac) {
  char hex[12];
  std::snprintf(hex, sizeof hex, "%08x", codec::Crc32(dac));
  return std::string("dac ") + hex;
}

}  // namespace dovrel::host
