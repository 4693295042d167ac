#include "host/TraceFile.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "codec/Crc32.h"

namespace dovrel::host {

TraceFile::TraceFile(const std::string& path) : file_(std::fopen(path.c_str(), "w")) {
  if (!file_) {
    throw std::runtime_error("cannot write the trace file " + path +
                             " (DOVREL_TRACE): " + std::strerror(errno));
  }
}

void TraceFile::Write(uint64_t ms, std::string_view event) {
  const std::string line = Line(ms, event);
  std::fputs(line.c_str(), file_.get());
  std::fputc('\n', file_.get());
  std::fflush(file_.get());
}

std::string TraceFile::Line(uint64_t ms, std::string_view event) {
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
