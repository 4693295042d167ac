#pragma once
// The DOVREL_TRACE file: one line per host event, "MS EVENT", written as
// they come and put in place when the run ends. A failed write (a full disk)
// is reported on standard error once and leaves no partial trace behind.
// Every host writes the same forms (see the README) through this one writer.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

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
  // The event at `ms`, as Format gives it.
  void Write(uint64_t ms, std::string_view event) { Line(Format(ms, event)); }

  // "MS EVENT", as a line of the file reads (without its line end).
  static std::string Format(uint64_t ms, std::string_view event);
  // The event of a video mode the machine does not offer: "mode 0xNNN refused".
  static std::string ModeRefused(uint16_t mode);
  // The event of a DAC load: "dac " and the CRC-32 of the 768 bytes.
  static std::string DacEvent(std::span<const uint8_t, 768> dac);

 private:
  void Report();

  std::string path_;
  codec::OutputFile file_;
  bool reported_ = false;
};

}  // namespace dovrel::host
