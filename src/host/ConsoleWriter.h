#pragma once
// Text-mode output for both hosts: code page 866 converted to UTF-8 (or the
// raw bytes with DOVREL_CONSOLE=cp866); colours and the clearing of text mode
// become ANSI sequences, written only when the output is a terminal.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/HostSettings.h"

namespace dovrel::host {

class ConsoleWriter {
 public:
  // `terminal`: whether to write ANSI sequences.
  ConsoleWriter(std::FILE* out, ConsoleEncoding encoding, bool terminal);

  void SetTextMode();
  void SetForeground(uint8_t colour);
  void Write(std::string_view cp866);
  // Puts the terminal's colours back; called when the host goes down.
  void Finish();

 private:
  std::FILE* out_;
  ConsoleEncoding encoding_;
  bool terminal_;
  bool coloured_ = false;
};

}  // namespace dovrel::host
