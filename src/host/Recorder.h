#pragma once
// DOVREL_RECORD: a session's input written for the headless host to replay
// (bug reports, tests). A live session is written in the replay form: each
// event with the service point it was applied at, and the clock readings
// and audio answer the program met, so the replay is exact call for call
// (machine/ScriptWords.h has the lines). A run that already had steps (a
// headless run recorded) is written as a script, with `wait` steps for the
// time between them.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codec/OutputFile.h"
#include "host/machine/MouseDriver.h"
#include "host/machine/Step.h"

namespace dovrel::host {

// The script steps that type these BIOS codes, in order: named keys where
// the script has a name (esc, enter, tab, up, pgdn, f1...), the character
// itself for printable ASCII and code page 866 letters (written in UTF-8),
// 0xNN for the rest (an extended key without a name as two steps, 0x00 and
// its scan code).
std::vector<std::string> KeySteps(std::string_view codes);

class Recorder {
 public:
  enum class Form : uint8_t { kScript, kReplay };

  // Writes to `out`, which it owns and closes.
  explicit Recorder(std::FILE* out, Form form = Form::kScript);
  // Writes to `file`, put in place when the session ends (a failed write is
  // reported on standard error, once, and leaves no partial recording).
  Recorder(std::unique_ptr<codec::OutputFile> file, std::string path, Form form = Form::kScript);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Opens `path` for writing; on failure says so on standard error and
  // returns null (the session runs unrecorded).
  static std::unique_ptr<Recorder> Open(const std::string& path, Form form = Form::kScript);

  // The replay form: `what` (a step's words, quit, a clock reading, the
  // audio answer) came at service point `call`.
  void At(uint64_t call, std::string_view what);
  // The replay form of a key's codes, one line a step.
  void KeysAt(uint64_t call, std::string_view codes);

  // Each takes the milliseconds since the session began.
  void Move(uint64_t ms, int16_t x, int16_t y);
  void Button(uint64_t ms, machine::MouseButton button, bool down);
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
  void Lost();

  std::FILE* out_ = nullptr;
  std::unique_ptr<codec::OutputFile> file_;
  std::string path_;
  uint64_t accountedMs_ = 0;
  bool lostSaid_ = false;
};

}  // namespace dovrel::host
