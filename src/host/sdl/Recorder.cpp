/*
 * Turns session input into the lines of a script. Move, Button, Keys and Quit each build a step's
 * text and pass it to Step, which first writes a wait line for the time gone by and then hands the
 * step to Line. Line sends it to the one output the constructor set, out_ or file_, and flushes
 * after each line. The destructor closes out_ or commits file_, which ends the recording.
 */
#include "host/sdl/Recorder.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "codec/Cp866.h"
#include "codec/Escaped.h"

namespace dovrel::host::sdl {
namespace {

std::string Hex(uint8_t code) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return std::string("key 0x") + kDigits[code >> 4] + kDigits[code & 15];
}

// Scan codes the script names, as the headless host reads them.
const char* ExtendedName(uint8_t scanCode) {
  switch (scanCode) {
    case 72:
      return "up";
    case 80:
      return "down";
    case 75:
      return "left";
    case 77:
      return "right";
    case 71:
      return "home";
    case 79:
      return "end";
    case 73:
      return "pgup";
    case 81:
      return "pgdn";
    case 82:
      return "ins";
    case 83:
      return "del";
    default:
      return nullptr;
  }
}

const char* OrdinaryName(uint8_t code) {
  switch (code) {
    case 27:
      return "esc";
    case 13:
      return "enter";
    case 32:
      return "space";
    case 9:
      return "tab";
    case 8:
      return "backspace";
    default:
      return nullptr;
  }
}

const char* ButtonName(MouseButton button) {
  switch (button) {
    case MouseButton::kLeft:
      return "left";
    case MouseButton::kRight:
      return "right";
    case MouseButton::kMiddle:
      return "middle";
  }
  return "left";
}

}  // namespace

std::vector<std::string> KeySteps(std::string_view codes) {
  std::vector<std::string> steps;
  for (size_t i = 0; i < codes.size(); ++i) {
    // Unsigned first: where char is signed, a code from 0x80 up would otherwise be negative and
    // miss the ranges below.
    const auto code = static_cast<uint8_t>(codes[i]);
    // A zero starts an extended key and takes the next byte with it: 0, 72 gives "key up", and 0,
    // 30 gives "key 0x00" and "key 0x1e". A zero with no byte after it falls through to the last
    // branch as "key 0x00".
    if (code == 0 && i + 1 < codes.size()) {
      const auto scanCode = static_cast<uint8_t>(codes[++i]);
      if (const char* name = ExtendedName(scanCode)) {
        steps.push_back(std::string("key ") + name);
      } else if (scanCode >= 59 && scanCode <= 68) {
        // Scan codes 59 to 68 become f1 to f10: 59 - 58 is 1.
        steps.push_back("key f" + std::to_string(scanCode - 58));
      } else {
        steps.push_back(Hex(0));
        steps.push_back(Hex(scanCode));
      }
    } else if (const char* name = OrdinaryName(code)) {
      steps.push_back(std::string("key ") + name);
    } else if (code > 32 && code < 127 && code != '#') {
      // '#' is hex so that no line ever looks like a comment.
      steps.push_back(std::string("key ") + static_cast<char>(code));
    } else if (code >= 0x80 && code < 0xFF) {
      // Cyrillic and the box characters as themselves, so a report reads well;
      // FFh is a no-break space, which would look like nothing.
      steps.push_back("key " + codec::Cp866ToUtf8(std::string(1, static_cast<char>(code))));
    } else {
      steps.push_back(Hex(code));
    }
  }
  return steps;
}

namespace {

std::string Header() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32] = {};
  std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
  return std::string{"# dovrel session recorded "} + stamp +
         "; replay with DOVREL_HOST=headless DOVREL_SCRIPT=<this file>";
}

}  // namespace

// `out` must not be null, as Line takes a null out_ to mean that file_ is in use.
Recorder::Recorder(std::FILE* out) : out_(out) {
  Line(Header());
}

Recorder::Recorder(std::unique_ptr<codec::OutputFile> file, std::string path)
    : file_(std::move(file)), path_(std::move(path)) {
  Line(Header());
}

Recorder::~Recorder() {
  if (out_ != nullptr) {
    std::fclose(out_);
  }
  if (file_ && !file_->Commit().empty()) {
    std::fprintf(stderr, "dovrel: the recording %s is lost: %s (check DOVREL_RECORD)\n",
                 codec::Escaped(path_).c_str(), file_->Error().c_str());
  }
}

std::unique_ptr<Recorder> Recorder::Open(const std::string& path) {
  auto file = std::make_unique<codec::OutputFile>(path);
  // Checked before a Recorder exists, since its constructor writes the header at once.
  if (file->Failed()) {
    std::fprintf(stderr, "dovrel: cannot write the recording to %s: %s (check DOVREL_RECORD)\n",
                 codec::Escaped(path).c_str(), file->Error().c_str());
    return nullptr;
  }
  return std::make_unique<Recorder>(std::move(file), path);
}

void Recorder::Line(const std::string& text) {
  if (out_ != nullptr) {
    std::fprintf(out_, "%s\n", text.c_str());
    // Flushed at once: a session that crashes is the one worth replaying.
    std::fflush(out_);
    return;
  }
  // The state before the write: the message goes out only on the line where the file turns from
  // good to failed.
  const bool wasGood = !file_->Failed();
  file_->Write(text);
  file_->Write(std::string_view{"\n"});
  file_->Flush();
  if (wasGood && file_->Failed()) {
    std::fprintf(stderr, "dovrel: the recording %s is lost: %s (check DOVREL_RECORD)\n",
                 codec::Escaped(path_).c_str(), file_->Error().c_str());
  }
}

void Recorder::Move(uint64_t ms, int16_t x, int16_t y) {
  Step(ms, "move " + std::to_string(x) + " " + std::to_string(y));
}

void Recorder::Button(uint64_t ms, MouseButton button, bool down) {
  Step(ms, std::string(down ? "down " : "up ") + ButtonName(button));
}

void Recorder::Keys(uint64_t ms, std::string_view codes) {
  // The steps of one call share one time, so a wait can come only before the first of them.
  for (const std::string& step : KeySteps(codes)) {
    Step(ms, step);
  }
}

// Written as a script comment, yet through Step, so the wait before it keeps the time up to the
// quit.
void Recorder::Quit(uint64_t ms) {
  Step(ms, "# quit requested (window closed or interrupted)");
}

// Times 120, 150 and 150 give "wait 120", "wait 30" and no wait. A time before accountedMs_ writes
// none either and leaves accountedMs_ as it is, so the unsigned subtraction cannot wrap.
void Recorder::Step(uint64_t ms, const std::string& step) {
  // The waits add up to the session's time, so a replay keeps its pace.
  if (ms > accountedMs_) {
    Line("wait " + std::to_string(ms - accountedMs_));
    accountedMs_ = ms;
  }
  Line(step);
}

}  // namespace dovrel::host::sdl
