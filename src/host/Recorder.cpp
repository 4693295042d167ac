/*
 * Writes a session's input as lines of text to one of two outputs: a stream it owns, or an
 * OutputFile committed when the recorder is destroyed. The constructors write the header line, so
 * it comes ahead of the input. Replay calls go through At, which puts the service point in front;
 * script calls go through Step, which writes the elapsed time as waits. Both use KeySteps for key
 * codes and end in Line, which flushes after each line.
 */
#include "host/Recorder.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "codec/Cp866.h"
#include "codec/Escaped.h"
#include "host/machine/ScriptWords.h"

namespace dovrel::host {
namespace {

std::string KeyStep(std::string_view key) {
  return std::string(machine::kKeyWord) + " " + std::string(key);
}

std::string Hex(uint8_t code) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return KeyStep(std::string("0x") + kDigits[code >> 4] + kDigits[code & 15]);
}

}  // namespace

std::vector<std::string> KeySteps(std::string_view codes) {
  std::vector<std::string> steps;
  for (size_t i = 0; i < codes.size(); ++i) {
    const auto code = static_cast<uint8_t>(codes[i]);
    // A zero announces an extended key and takes the next code with it: 00h 48h is looked up as
    // scan code 48h, and without a name becomes the two steps 0x00 and 0x48. A zero that ends the
    // string has no partner and falls through to the last branch as 0x00.
    if (code == 0 && i + 1 < codes.size()) {
      const auto scanCode = static_cast<uint8_t>(codes[++i]);
      if (const machine::NamedKey* named = machine::NameOfKey(0, scanCode)) {
        steps.push_back(KeyStep(named->name));
      } else {
        steps.push_back(Hex(0));
        steps.push_back(Hex(scanCode));
      }
    } else if (const machine::NamedKey* named = code != 0 ? machine::NameOfKey(code, 0) : nullptr) {
      steps.push_back(KeyStep(named->name));
    } else if (code > 32 && code < 127 && code != '#') {
      // '#' is hex so that no line ever looks like a comment.
      steps.push_back(KeyStep(std::string(1, static_cast<char>(code))));
    } else if (code >= 0x80 && code < 0xFF) {
      // Cyrillic and the box characters as themselves, so a report reads well;
      // FFh is a no-break space, which would look like nothing.
      steps.push_back(KeyStep(codec::Cp866ToUtf8(std::string(1, static_cast<char>(code)))));
    } else {
      // What is left without a name: a final zero, '#', the space, 7Fh, FFh and control codes.
      steps.push_back(Hex(code));
    }
  }
  return steps;
}

namespace {

std::string Header(Recorder::Form form) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32] = {};
  std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
  if (form == Recorder::Form::kReplay) {
    return std::string(machine::kReplayHeader) + ": a live session recorded " + stamp +
           ", its input at the program's service points; replay with DOVREL_HOST=headless "
           "DOVREL_SCRIPT=<this file>";
  }
  return std::string{"# dovrel session recorded "} + stamp +
         "; replay with DOVREL_HOST=headless DOVREL_SCRIPT=<this file>";
}

}  // namespace

Recorder::Recorder(std::FILE* out, Form form) : out_(out) {
  Line(Header(form));
}

Recorder::Recorder(std::unique_ptr<codec::OutputFile> file, std::string path, Form form)
    : file_(std::move(file)), path_(std::move(path)) {
  // path_ is already set here, which matters because a failed write of the header makes Line call
  // Lost, and that prints it.
  Line(Header(form));
}

Recorder::~Recorder() {
  if (out_ != nullptr) {
    std::fclose(out_);
  }
  // Commit gives back an error text, empty on success; Lost stays silent if an earlier write was
  // already reported.
  if (file_ && !file_->Commit().empty()) {
    Lost();
  }
}

void Recorder::Lost() {
  // Said once: the write that failed first, or the final put in place.
  if (lostSaid_) {
    return;
  }
  lostSaid_ = true;
  std::fprintf(stderr, "dovrel: the recording %s is lost: %s (check DOVREL_RECORD)\n",
               codec::Escaped(path_).c_str(), file_->Error().c_str());
}

std::unique_ptr<Recorder> Recorder::Open(const std::string& path, Form form) {
  auto file = std::make_unique<codec::OutputFile>(path);
  if (file->Failed()) {
    std::fprintf(stderr, "dovrel: cannot write the recording to %s: %s (check DOVREL_RECORD)\n",
                 codec::Escaped(path).c_str(), file->Error().c_str());
    return nullptr;
  }
  return std::make_unique<Recorder>(std::move(file), path, form);
}

void Recorder::Line(const std::string& text) {
  if (out_ != nullptr) {
    std::fprintf(out_, "%s\n", text.c_str());
    // Flushed at once: a session that crashes is the one worth replaying.
    std::fflush(out_);
    // file_ is null when writing to a stream, so the code below must not be reached.
    return;
  }
  // Only the write that turns the file from good to failed is reported here.
  const bool wasGood = !file_->Failed();
  file_->Write(text);
  file_->Write(std::string_view{"\n"});
  file_->Flush();
  if (wasGood && file_->Failed()) {
    Lost();
  }
}

void Recorder::At(uint64_t call, std::string_view what) {
  Line(std::string(machine::kAtWord) + " " + std::to_string(call) + " " + std::string(what));
}

void Recorder::KeysAt(uint64_t call, std::string_view codes) {
  for (const std::string& step : KeySteps(codes)) {
    At(call, step);
  }
}

void Recorder::Move(uint64_t ms, int16_t x, int16_t y) {
  Step(ms, std::string(machine::kMoveWord) + " " + std::to_string(x) + " " + std::to_string(y));
}

void Recorder::Button(uint64_t ms, machine::MouseButton button, bool down) {
  Step(ms, std::string(down ? machine::kDownWord : machine::kUpWord) + " " +
               std::string(machine::ButtonWord(button)));
}

void Recorder::Keys(uint64_t ms, std::string_view codes) {
  for (const std::string& step : KeySteps(codes)) {
    Step(ms, step);
  }
}

void Recorder::Quit(uint64_t ms) {
  // Goes through Step so that the time up to the quit is still written as a wait.
  Step(ms, "# quit requested (window closed or interrupted)");
}

void Recorder::Began(uint64_t ms, const machine::Step& step) {
  switch (step.kind) {
    case machine::StepKind::kMove:
      Move(ms, step.x, step.y);
      break;
    case machine::StepKind::kDown:
    case machine::StepKind::kUp:
      Button(ms, step.button, step.kind == machine::StepKind::kDown);
      break;
    case machine::StepKind::kKey:
      // Built from the two iterators so that zero bytes, which introduce extended keys, are kept.
      Keys(ms, std::string(step.keyCodes.begin(), step.keyCodes.end()));
      break;
    case machine::StepKind::kClick:
    case machine::StepKind::kSnap:
      Step(ms, step.text);
      break;
    case machine::StepKind::kWait:
      break;  // the time it lets pass comes with the next step
    case machine::StepKind::kQuit:
      Quit(ms);
      break;
  }
}

void Recorder::Step(uint64_t ms, const std::string& step) {
  // The waits add up to the session's time, so a replay keeps its pace.
  if (ms > accountedMs_) {
    // With 1000 ms accounted for, a step at 1250 writes "wait 250" first, and a second step at
    // 1250 writes none. The comparison also keeps the unsigned subtraction from wrapping when ms
    // is earlier.
    Line("wait " + std::to_string(ms - accountedMs_));
    accountedMs_ = ms;
  }
  Line(step);
}

}  // namespace dovrel::host
