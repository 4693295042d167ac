#include "host/ConsoleWriter.h"

#include <array>

#include "codec/Cp866.h"

namespace dovrel::host {
namespace {

// SGR foreground codes of the 16 DOS colours: the DOS order is blue, green,
// red as bits 0..2 (ANSI has red, green, blue), and bit 3 is the bright set.
constexpr std::array<int, 16> kAnsiForeground = {30, 34, 32, 36, 31, 35, 33, 37,
                                                 90, 94, 92, 96, 91, 95, 93, 97};

}  // namespace

ConsoleWriter::ConsoleWriter(std::FILE* out, ConsoleEncoding encoding, bool terminal)
    : out_(out), encoding_(encoding), terminal_(terminal) {}

void ConsoleWriter::SetTextMode() {
  if (terminal_) {
    std::fputs("\x1b[2J\x1b[H", out_);
    std::fflush(out_);
  }
}

void ConsoleWriter::SetForeground(uint8_t colour) {
  if (terminal_) {
    std::fprintf(out_, "\x1b[%dm", kAnsiForeground[colour & 0x0FU]);
    coloured_ = true;
  }
}

void ConsoleWriter::Write(std::string_view cp866) {
  if (encoding_ == ConsoleEncoding::kCp866) {
    std::fwrite(cp866.data(), 1, cp866.size(), out_);
  } else {
    // DOS ends a line with CR LF; a POSIX terminal or file wants LF alone.
    // A CR that is not followed by LF in the same piece stays a CR.
    std::string utf8 = codec::Cp866ToUtf8(cp866, codec::Controls::kAsIs);
    std::string text;
    text.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
      if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') {
        continue;
      }
      text.push_back(utf8[i]);
    }
    std::fwrite(text.data(), 1, text.size(), out_);
  }
  std::fflush(out_);
}

void ConsoleWriter::Finish() {
  if (terminal_ && coloured_) {
    std::fputs("\x1b[0m", out_);
    coloured_ = false;
  }
  std::fflush(out_);
}

}  // namespace dovrel::host
