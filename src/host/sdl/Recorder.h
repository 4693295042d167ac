#pragma once
// DOVREL_RECORD: the session's input written as a headless script, with
// `wait` steps for the time between events, so a session on the real
// machine replays on the headless one (bug reports, tests).

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codec/OutputFile.h"
#include "host/machine/MouseDriver.h"
#include "host/machine/Step.h"

namespace dovrel::host::sdl {

using machine::MouseButton;

// The script steps that type these BIOS codes, in order: named keys where
// the script has a name (esc, enter, tab, up, pgdn, f1...), the character
// itself for printable ASCII and code page 866 letters (written in UTF-8),
// 0xNN for the rest (an extended key without a name as two steps, 0x00 and
// its scan code).
std::vector<std::string> KeySteps(std::string_view codes);

class Recorder {
 public:
  // Writes to `out`, which it owns and closes.
  explicit Recorder(std::FILE* out);
  // Writes to `file`, put in place when the session ends (a failed write is
  // reported on standard error and leaves no partial recording).
  Recorder(std::unique_ptr<codec::OutputFile> file, std::string path);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Opens `path` for writing; on failure says so on standard error and
  // returns null (the session runs unrecorded).
  static std::unique_ptr<Recorder> Open(const std::string& path);

  // Each takes the milliseconds since the session began.
  void Move(uint64_t ms, int16_t x, int16_t y);
  void Button(uint64_t ms, MouseButton button, bool down);
  void Keys(uint64_t ms, std::string_view codes);
  // A quit request ends the script: the replay's end of script asks the
  // same of the program.
  void Quit(uint64_t ms);
  // Any step as it began on a machine (a headless run recorded, say); a
  // wait is written as the time between steps.
  void Began(uint64_t ms, const machine::Step& step);

 private:
  void Step(uint64_t ms, const std::string& step);
  void Line(const std::string& text);

  std::FILE* out_ = nullptr;
  std::unique_ptr<codec::OutputFile> file_;
  std::string path_;
  uint64_t accountedMs_ = 0;
};

}  // namespace dovrel::host::sdl
