#pragma once
// DOVREL_TRACE: one line per host event, "MS EVENT", written and flushed at
// once so a run that ends abruptly still leaves every line before it. Every
// host writes the same forms (see the README) through this one writer.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace dovrel::host {

class TraceFile {
 public:
  // Opens `path` for writing; std::runtime_error naming the file and the
  // reason when it cannot.
  explicit TraceFile(const std::string& path);

  void Write(uint64_t ms, std::string_view event);

  // "MS EVENT", as a line of the file reads (without its line end).
  static std::string Line(uint64_t ms, std::string_view event);
  // The event of a video mode the machine does not offer: "mode 0xNNN refused".
  static std::string ModeRefused(uint16_t mode);
  // The event of a DAC load: "dac " and the CRC-32 of the 768 bytes.
  static std::string DacEvent(std::span<const uint8_t, 768> dac);

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace dovrel::host
