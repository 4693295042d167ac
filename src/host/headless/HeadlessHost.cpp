#include "host/headless/HeadlessHost.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "codec/Crc32.h"
#include "codec/Png.h"
#include "host/ConsoleWriter.h"
#include "host/ProgramEnd.h"
#include "host/headless/ScriptParser.h"
#include "host/machine/Dac.h"
#include "host/machine/DosClock.h"
#include "host/machine/KeyBuffer.h"
#include "host/machine/MouseDriver.h"
#include "host/machine/ScriptWords.h"
#include "host/machine/WaitRule.h"

namespace dovrel::host::headless {
namespace {

using machine::kUsPerMs;
constexpr uint64_t kPollStepUs = 1000;                  // an idle poll lets 1 ms pass
constexpr uint64_t kQuitGraceUs = 60ULL * 1000 * 1000;  // 60 s after the quit request
constexpr uint64_t kAudioChunkFrames = 4096;

std::string Hex8(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

std::string ReadScriptFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read the script file " + path +
                             " (DOVREL_SCRIPT): " + std::strerror(errno));
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// What only the headless host has: virtual time, the script and the trace.
// The machine itself is the shared one.
struct HeadlessHost::State {
  HostSettings settings;
  std::optional<ConsoleWriter> console;
  std::string consoleBytes;

  std::FILE* traceFile = nullptr;
  std::vector<std::string> trace;
  bool keepTrace = true;

  uint64_t nowUs = 0;
  std::optional<uint64_t> limitUs;

  FrameBuffer frame;
  machine::Dac dac;
  machine::MouseDriver mouse;
  machine::KeyBuffer keys;
  machine::WaitRule waitRule;

  // Script.
  std::vector<ScriptStep> steps;
  size_t next = 0;
  bool waiting = false;
  uint64_t waitEndUs = 0;
  // A click's release, due once the input loop has read the press.
  bool clickUpPending = false;
  bool clickPressRead = false;
  uint32_t clickUnreadPolls = 0;
  MouseButton clickButton = MouseButton::kLeft;

  // Quit request and stop.
  uint64_t quitStartUs = 0;
  bool stopped = false;

  // Audio.
  bool audioOpen = false;
  AudioFormat audioFormat;
  AudioRender render;
  uint64_t audioStartUs = 0;
  uint64_t audioFramesThisOpen = 0;
  uint64_t audioFrames = 0;
  bool audioHeard = false;
  int audioLocks = 0;
  std::vector<uint8_t> scratch;

  State() {
    mouse.SetEventObserver([this](const MouseReading& at) {
      Trace("mouse event " + std::to_string(at.x) + " " + std::to_string(at.y) + " " +
            std::to_string(at.buttons));
    });
  }

  ~State() {
    if (traceFile != nullptr) {
      std::fclose(traceFile);
    }
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  [[nodiscard]] bool Quitting() const { return keys.Quitting(); }

  void Trace(const std::string& event) {
    std::string line = std::to_string(nowUs / kUsPerMs) + " " + event;
    if (traceFile != nullptr) {
      std::fputs(line.c_str(), traceFile);
      std::fputc('\n', traceFile);
      std::fflush(traceFile);
    }
    if (keepTrace) {
      trace.push_back(std::move(line));
    }
  }

  [[noreturn]] void Stop(const std::string& message) {
    stopped = true;
    Trace("stop 99");
    std::fprintf(stderr, "dovrel: %s\n", message.c_str());
    std::fflush(stderr);
    throw ProgramEnd{kExitHeadlessStuck};
  }

  void Advance(uint64_t us) {
    nowUs += us;
    PumpAudio();
    if (stopped) {
      return;
    }
    if (Quitting() && nowUs - quitStartUs >= kQuitGraceUs) {
      Stop("the program did not end within 60 s of virtual time after its script ended");
    }
    if (limitUs && nowUs - settings.startMs * kUsPerMs > *limitUs) {
      Stop("the program ran past its limit of " + std::to_string(*limitUs / kUsPerMs) +
           " ms of virtual time");
    }
  }

  // The program's own waiting: time passes, and the input loop's run is broken.
  void ProgramTime(uint64_t us) {
    waitRule.Break();
    Advance(us);
  }

  // --- audio: pulled on virtual time ---
  void PumpAudio() {
    if (!audioOpen || audioLocks > 0 || !render) {
      return;
    }
    const uint64_t due = (nowUs - audioStartUs) * static_cast<uint64_t>(audioFormat.rate) / 1000000;
    const size_t frameBytes =
        static_cast<size_t>(audioFormat.channels) * static_cast<size_t>(audioFormat.bits / 8);
    while (audioFramesThisOpen < due) {
      const uint64_t frames = std::min(due - audioFramesThisOpen, kAudioChunkFrames);
      scratch.assign(static_cast<size_t>(frames) * frameBytes, audioFormat.bits == 8 ? 0x80 : 0);
      render(scratch);
      if (!audioHeard) {
        const uint8_t silence = audioFormat.bits == 8 ? 0x80 : 0;
        audioHeard =
            std::any_of(scratch.begin(), scratch.end(), [silence](uint8_t b) { return b != silence; });
      }
      audioFramesThisOpen += frames;
      audioFrames += frames;
    }
  }

  // --- script ---
  void MoveTo(int16_t x, int16_t y) {
    if (mouse.MoveTo(machine::FramePoint{x, y})) {
      waitRule.MouseChanged();
    }
  }

  void SetButton(MouseButton button, bool down) {
    if (mouse.SetButton(button, down)) {
      waitRule.MouseChanged();
    }
  }

  void PushKeys(const std::vector<uint8_t>& codes) {
    if (keys.Push(codes)) {  // a full BIOS buffer drops the key
      waitRule.KeysCame();
    }
  }

  void WriteSnap(const std::string& name) {
    const std::array<uint8_t, 768> palette = machine::DacToRgb(dac.Registers());
    const auto pixels = frame.Pixels();
    const std::string error =
        codec::WritePngIndexed(name + ".png", FrameBuffer::kWidth, FrameBuffer::kHeight, pixels, palette);
    if (!error.empty()) {
      Stop("snap " + name + ": " + error);
    }
    const auto writeRaw = [this, &name](const std::string& path, const uint8_t* data, size_t size) {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
      out.close();
      if (!out) {
        Stop("snap " + name + ": cannot write " + path);
      }
    };
    writeRaw(name + ".idx", pixels.data(), pixels.size());
    writeRaw(name + ".pal", dac.Registers().data(), dac.Registers().size());
  }

  void Execute(const ScriptStep& step) {
    Trace("step " + step.text);
    switch (step.kind) {
      case StepKind::kMove:
        MoveTo(step.x, step.y);
        break;
      case StepKind::kDown:
        SetButton(step.button, true);
        break;
      case StepKind::kUp:
        SetButton(step.button, false);
        break;
      case StepKind::kClick:
        SetButton(step.button, true);
        clickUpPending = true;
        clickPressRead = false;
        clickUnreadPolls = 0;
        clickButton = step.button;
        break;
      case StepKind::kKey:
        PushKeys(step.keyCodes);
        break;
      case StepKind::kWait:
        waiting = true;
        waitEndUs = nowUs + uint64_t{step.ms} * kUsPerMs;
        break;
      case StepKind::kSnap:
        WriteSnap(step.name);
        break;
    }
  }

  // The part of a poll before it answers: the next step, if the magazine
  // is waiting (machine/WaitRule.h has the rule).
  void BeginPoll() {
    if (mouse.InHandler()) {
      return;  // the driver does not raise events inside its own handler
    }
    waitRule.BeginPoll(frame.Generation());
    if (waitRule.SomethingNew()) {
      return;
    }
    Advance(kPollStepUs);
    if (Quitting()) {
      return;
    }
    if (clickUpPending && clickPressRead) {
      // The input loop has read the press: the button comes up at once, as
      // a reader's finger does while the magazine acts on the click.
      clickUpPending = false;
      Trace("click up " + std::string(machine::ButtonWord(clickButton)));
      SetButton(clickButton, false);
      return;
    }
    if (clickUpPending && ++clickUnreadPolls >= machine::WaitRule::kPatience) {
      clickPressRead = true;  // a loop that never reads the mouse cannot stall the script
    }
    if (!waitRule.Waiting() || clickUpPending) {
      return;
    }
    if (waiting) {
      if (nowUs < waitEndUs) {
        return;
      }
      waiting = false;
    }
    if (next < steps.size()) {
      const size_t index = next++;
      Execute(steps[index]);
      return;
    }
    keys.RequestQuit();
    quitStartUs = nowUs;
    Trace("quit");
  }

  void EndPoll() {
    if (!mouse.InHandler()) {
      waitRule.EndPoll(frame.Generation());
    }
  }
};

HeadlessHost::HeadlessHost(const HostSettings& settings)
    : HeadlessHost(settings, ConsoleSink{stdout, isatty(STDOUT_FILENO) != 0}) {}

HeadlessHost::HeadlessHost(const HostSettings& settings, ConsoleSink console)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.settings = settings;
  s.nowUs = uint64_t{settings.startMs} * kUsPerMs;
  if (console.out != nullptr) {
    s.console.emplace(console.out, settings.console, console.terminal);
  }
  if (!settings.script.empty()) {
    s.steps = ParseScript(ReadScriptFile(settings.script), settings.script);
  }
  if (!settings.trace.empty()) {
    s.traceFile = std::fopen(settings.trace.c_str(), "w");
    if (s.traceFile == nullptr) {
      throw std::runtime_error("cannot write the trace file " + settings.trace +
                               " (DOVREL_TRACE): " + std::strerror(errno));
    }
  }
}

HeadlessHost::~HeadlessHost() {
  if (state_->console) {
    state_->console->Finish();
  }
}

void HeadlessHost::AddScript(const std::string& text) {
  std::vector<ScriptStep> steps = ParseScript(text, "script");
  state_->steps.insert(state_->steps.end(), std::make_move_iterator(steps.begin()),
                       std::make_move_iterator(steps.end()));
}

const std::vector<std::string>& HeadlessHost::TraceLines() const {
  return state_->trace;
}
void HeadlessHost::KeepTraceLines(bool keep) {
  state_->keepTrace = keep;
  if (!keep) {
    state_->trace = {};
  }
}
uint64_t HeadlessHost::VirtualMs() const {
  return state_->nowUs / kUsPerMs;
}
std::span<const uint8_t, 768> HeadlessHost::Dac() const {
  return state_->dac.Registers();
}
const std::string& HeadlessHost::ConsoleBytes() const {
  return state_->consoleBytes;
}
uint64_t HeadlessHost::AudioFramesRendered() const {
  return state_->audioFrames;
}
bool HeadlessHost::AudioHeardSound() const {
  return state_->audioHeard;
}
bool HeadlessHost::QuitRequested() const {
  return state_->Quitting();
}
size_t HeadlessHost::StepsLeft() const {
  return state_->steps.size() - state_->next;
}
MouseReading HeadlessHost::PeekMouse() const {
  return state_->mouse.Read();
}
bool HeadlessHost::HasMouseHandler() const {
  return state_->mouse.HasHandler();
}
void HeadlessHost::SetVirtualTimeLimit(uint64_t ms) {
  state_->limitUs = ms * kUsPerMs;
}

// --- console ---

void HeadlessHost::SetTextMode() {
  state_->Trace("textmode");
  if (state_->console) {
    state_->console->SetTextMode();
  }
}

void HeadlessHost::SetForeground(uint8_t colour) {
  state_->Trace("colour " + std::to_string(colour));
  if (state_->console) {
    state_->console->SetForeground(colour);
  }
}

void HeadlessHost::Write(std::string_view cp866) {
  state_->consoleBytes.append(cp866);
  if (state_->console) {
    state_->console->Write(cp866);
  }
}

// --- keyboard ---

bool HeadlessHost::KeyWaiting() {
  State& s = *state_;
  s.BeginPoll();
  s.EndPoll();
  return s.keys.Waiting();
}

uint8_t HeadlessHost::ReadKey() {
  State& s = *state_;
  s.BeginPoll();
  s.EndPoll();
  // Waiting for a key is polling until one comes; the quit request always
  // brings one. Inside the mouse handler no key can come.
  while (!s.keys.Waiting() && !s.mouse.InHandler()) {
    s.BeginPoll();
    s.EndPoll();
  }
  const uint8_t code = s.keys.Waiting() ? s.keys.Read() : 0;
  if (s.keys.Size() == 0) {
    s.waitRule.KeysLooked();
  }
  s.Trace("key " + std::to_string(code));
  return code;
}

// --- clock ---

ClockReading HeadlessHost::TimeOfDay() {
  return machine::DosClockFromUs(state_->nowUs);
}

void HeadlessHost::Delay(uint32_t ms) {
  state_->Trace("delay " + std::to_string(ms));
  state_->ProgramTime(uint64_t{ms} * kUsPerMs);
}

// --- video ---

bool HeadlessHost::SetMode(uint16_t mode) {
  char text[32];
  if (mode != 0x101 || state_->settings.noVesa) {
    std::snprintf(text, sizeof text, "mode 0x%x refused", static_cast<unsigned>(mode));
    state_->Trace(text);
    return false;
  }
  state_->frame.Clear();  // a VESA mode set clears video memory
  state_->frame.Touch();
  state_->Trace("mode 0x101");
  return true;
}

FrameBuffer& HeadlessHost::Frame() {
  return state_->frame;
}

void HeadlessHost::LoadDac(DacPalette palette) {
  State& s = *state_;
  s.waitRule.Break();
  s.dac.Load(palette);
  s.Trace("dac " + Hex8(codec::Crc32(s.dac.Registers())));
}

void HeadlessHost::WaitRetrace() {
  State& s = *state_;
  s.ProgramTime(machine::NextRetraceUs(s.nowUs) - s.nowUs);
  s.Trace("retrace");
}

// --- mouse driver ---

bool HeadlessHost::MouseReset() {
  State& s = *state_;
  if (s.settings.noMouse) {
    s.Trace("mouse reset none");
    return false;
  }
  s.mouse.Reset();
  s.Trace("mouse reset");
  return true;
}

void HeadlessHost::MouseShowPointer() {
  state_->waitRule.Break();
  state_->mouse.ShowPointer();
  state_->Trace("mouse show");
}

void HeadlessHost::MouseHidePointer() {
  state_->waitRule.Break();
  state_->mouse.HidePointer();
  state_->Trace("mouse hide");
}

MouseReading HeadlessHost::MouseRead() {
  State& s = *state_;
  s.BeginPoll();
  const bool loop = s.waitRule.LoopPoll() && !s.mouse.InHandler();
  const MouseReading reading = s.mouse.Poll(loop);
  s.waitRule.MouseLooked();
  if (loop && s.clickUpPending && (reading.buttons & static_cast<uint8_t>(s.clickButton)) != 0) {
    s.clickPressRead = true;
  }
  s.EndPoll();
  return reading;
}

void HeadlessHost::MouseSetPosition(int16_t x, int16_t y) {
  State& s = *state_;
  s.mouse.SetPosition(x, y);
  const MouseReading at = s.mouse.Read();
  s.Trace("mouse setpos " + std::to_string(at.x) + " " + std::to_string(at.y));
}

void HeadlessHost::MouseSetXRange(int16_t min, int16_t max) {
  State& s = *state_;
  s.mouse.SetXRange(min, max);
  s.Trace("mouse xrange " + std::to_string(std::min(min, max)) + " " + std::to_string(std::max(min, max)));
}

void HeadlessHost::MouseSetYRange(int16_t min, int16_t max) {
  State& s = *state_;
  s.mouse.SetYRange(min, max);
  s.Trace("mouse yrange " + std::to_string(std::min(min, max)) + " " + std::to_string(std::max(min, max)));
}

void HeadlessHost::MouseSetEventHandler(MouseEventHandler handler) {
  State& s = *state_;
  s.mouse.SetEventHandler(std::move(handler));
  s.Trace(s.mouse.HasHandler() ? "mouse handler on" : "mouse handler off");
}

// --- speaker ---

void HeadlessHost::Tone(uint32_t hz, uint32_t ms) {
  state_->Trace("tone " + std::to_string(hz) + " " + std::to_string(ms));
  state_->ProgramTime(uint64_t{ms} * kUsPerMs);
}

// --- audio ---

void HeadlessHost::TraceEvent(std::string_view event) {
  state_->Trace("note " + std::string(event));
}

bool HeadlessHost::AudioOpen(AudioFormat& format, AudioRender render) {
  State& s = *state_;
  if (s.audioOpen) {
    AudioClose();
  }
  // Any request succeeds; what cannot be had is replaced by the nearest
  // format a sound card gives.
  format.rate = std::clamp(format.rate, 4000, 96000);
  if (format.channels != 1 && format.channels != 2) {
    format.channels = 2;
  }
  if (format.bits != 8 && format.bits != 16) {
    format.bits = 16;
  }
  s.audioFormat = format;
  s.render = std::move(render);
  s.audioOpen = true;
  s.audioStartUs = s.nowUs;
  s.audioFramesThisOpen = 0;
  s.Trace("audio open " + std::to_string(format.rate) + " " + std::to_string(format.channels) + " " +
          std::to_string(format.bits));
  return true;
}

void HeadlessHost::AudioClose() {
  State& s = *state_;
  if (!s.audioOpen) {
    return;
  }
  s.PumpAudio();
  s.audioOpen = false;
  s.render = {};
  s.Trace("audio close");
}

// Single-threaded: the lock only holds rendering off until the matching
// unlock, as the audio thread would wait for it.
void HeadlessHost::AudioLock() {
  ++state_->audioLocks;
}

void HeadlessHost::AudioUnlock() {
  State& s = *state_;
  if (s.audioLocks > 0 && --s.audioLocks == 0) {
    s.PumpAudio();
  }
}

}  // namespace dovrel::host::headless
