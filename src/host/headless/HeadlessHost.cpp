#include "host/headless/HeadlessHost.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "codec/Crc32.h"
#include "codec/Png.h"
#include "host/ConsoleWriter.h"
#include "host/ProgramEnd.h"
#include "host/TraceFile.h"
#include "host/headless/ScriptParser.h"

namespace dovrel::host::headless {
namespace {

constexpr uint64_t kUsPerMs = 1000;
constexpr uint64_t kUsPerDay = 86400ULL * 1000 * 1000;
constexpr uint64_t kPollStepUs = 1000;                  // an idle poll lets 1 ms pass
constexpr uint64_t kQuitGraceUs = 60ULL * 1000 * 1000;  // 60 s after the quit request
constexpr uint32_t kPatience = 100;                     // polls an ignored effect stays new
constexpr size_t kKeyBufferCodes = 32;                  // the BIOS buffer's 16 words, as codes
constexpr uint64_t kAudioChunkFrames = 4096;

// The DOS clock: the BIOS counts ticks of 65536 / 1193182 s from midnight,
// and DOS reports the start of the current tick in hundredths.
ClockReading DosClock(uint64_t nowUs) {
  const uint64_t dayUs = nowUs % kUsPerDay;
  const uint64_t ticks = dayUs * 1193182ULL / (65536ULL * 1000 * 1000);
  const uint64_t hundredths = ticks * 6553600ULL / 1193182ULL;
  ClockReading reading;
  reading.hours = static_cast<uint8_t>(hundredths / 360000);
  reading.minutes = static_cast<uint8_t>(hundredths / 6000 % 60);
  reading.seconds = static_cast<uint8_t>(hundredths / 100 % 60);
  reading.hundredths = static_cast<uint8_t>(hundredths % 100);
  return reading;
}

// The first 1/60 s boundary strictly after nowUs (boundaries fall on
// fractions of a microsecond; the microsecond at or after one counts).
uint64_t NextRetrace(uint64_t nowUs) {
  const uint64_t period = nowUs * 60 / 1000000 + 1;
  return (period * 1000000 + 59) / 60;
}

uint8_t SixToEight(uint8_t v) {
  return static_cast<uint8_t>((v * 255 + 31) / 63);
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

struct HeadlessHost::State {
  HostSettings settings;
  std::optional<ConsoleWriter> console;
  std::string consoleBytes;

  std::optional<TraceFile> traceFile;
  std::vector<std::string> trace;
  bool keepTrace = true;

  uint64_t nowUs = 0;
  std::optional<uint64_t> limitUs;

  FrameBuffer frame;
  std::array<uint8_t, 768> dac{};

  // Script.
  std::vector<ScriptStep> steps;
  size_t next = 0;
  bool waiting = false;
  uint64_t waitEndUs = 0;
  bool clickUpPending = false;
  MouseButton clickButton = MouseButton::kLeft;

  // Effects not yet looked at.
  bool mouseNew = false;
  bool keysStale = false;
  uint32_t ignoredPolls = 0;
  bool inHandler = false;

  // Keyboard.
  std::deque<uint8_t> keys;

  // Quit request and stop.
  bool quitting = false;
  uint64_t quitStartUs = 0;
  bool stopped = false;

  // Mouse driver.
  int16_t mouseX = 320;
  int16_t mouseY = 240;
  uint8_t buttons = 0;
  int16_t xMin = 0;
  int16_t xMax = 639;
  int16_t yMin = 0;
  int16_t yMax = 479;
  MouseEventHandler handler;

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

  void Trace(const std::string& event) {
    if (traceFile) {
      traceFile->Write(nowUs / kUsPerMs, event);
    }
    if (keepTrace) {
      trace.push_back(TraceFile::Line(nowUs / kUsPerMs, event));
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
    if (quitting && nowUs - quitStartUs >= kQuitGraceUs) {
      Stop("the program did not end within 60 s of virtual time after its script ended");
    }
    if (limitUs && nowUs - settings.startMs * kUsPerMs > *limitUs) {
      Stop("the program ran past its limit of " + std::to_string(*limitUs / kUsPerMs) +
           " ms of virtual time");
    }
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

  // --- mouse ---
  int16_t ClampX(int32_t x) const { return static_cast<int16_t>(std::clamp<int32_t>(x, xMin, xMax)); }
  int16_t ClampY(int32_t y) const { return static_cast<int16_t>(std::clamp<int32_t>(y, yMin, yMax)); }

  void Event() {
    if (!handler || inHandler) {
      return;
    }
    Trace("mouse event " + std::to_string(mouseX) + " " + std::to_string(mouseY) + " " +
          std::to_string(buttons));
    inHandler = true;
    try {
      handler(mouseX, mouseY);
    } catch (...) {
      inHandler = false;
      throw;
    }
    inHandler = false;
  }

  void MoveTo(int16_t x, int16_t y) {
    const int16_t cx = ClampX(x);
    const int16_t cy = ClampY(y);
    if (cx == mouseX && cy == mouseY) {
      return;  // the driver reports no movement that did not happen
    }
    mouseX = cx;
    mouseY = cy;
    mouseNew = true;
    Event();
  }

  void SetButton(MouseButton button, bool down) {
    const auto bit = static_cast<uint8_t>(button);
    const auto changed = static_cast<uint8_t>(down ? buttons | bit : buttons & ~bit);
    if (changed == buttons) {
      return;
    }
    buttons = changed;
    mouseNew = true;
    if (button != MouseButton::kMiddle) {  // event mask 31: left and right only
      Event();
    }
  }

  // --- script ---
  void PushKeys(const std::vector<uint8_t>& codes) {
    if (keys.size() + codes.size() > kKeyBufferCodes) {
      return;  // a full BIOS buffer drops the key
    }
    keys.insert(keys.end(), codes.begin(), codes.end());
    keysStale = false;
  }

  void WriteSnap(const std::string& name) {
    std::array<uint8_t, 768> palette{};
    for (size_t i = 0; i < palette.size(); ++i) {
      palette[i] = SixToEight(dac[i]);
    }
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
    writeRaw(name + ".pal", dac.data(), dac.size());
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

  [[nodiscard]] bool SomethingNew() const { return mouseNew || (!keys.empty() && !keysStale); }

  // A call of MouseRead, KeyWaiting or ReadKey.
  void Poll() {
    if (inHandler) {
      return;  // the driver does not raise events inside its own handler
    }
    if (SomethingNew()) {
      if (++ignoredPolls >= kPatience) {
        mouseNew = false;
        keysStale = true;
        ignoredPolls = 0;
      }
      return;
    }
    ignoredPolls = 0;
    Advance(kPollStepUs);
    if (quitting) {
      return;
    }
    if (waiting) {
      if (nowUs < waitEndUs) {
        return;
      }
      waiting = false;
    }
    if (clickUpPending) {
      clickUpPending = false;
      Trace(std::string("click up ") + (clickButton == MouseButton::kLeft    ? "left"
                                        : clickButton == MouseButton::kRight ? "right"
                                                                             : "middle"));
      SetButton(clickButton, false);
      return;
    }
    if (next < steps.size()) {
      const size_t index = next++;
      Execute(steps[index]);
      return;
    }
    quitting = true;
    quitStartUs = nowUs;
    Trace("quit");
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
    s.traceFile.emplace(settings.trace);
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
  return state_->dac;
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
  return state_->quitting;
}
size_t HeadlessHost::StepsLeft() const {
  return state_->steps.size() - state_->next;
}
MouseReading HeadlessHost::PeekMouse() const {
  return MouseReading{state_->mouseX, state_->mouseY, state_->buttons};
}
bool HeadlessHost::HasMouseHandler() const {
  return static_cast<bool>(state_->handler);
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
  s.Poll();
  return s.quitting || !s.keys.empty();
}

uint8_t HeadlessHost::ReadKey() {
  State& s = *state_;
  s.Poll();
  // Waiting for a key is polling until one comes; the quit request always
  // brings one.
  while (s.keys.empty() && !s.quitting && !s.inHandler) {
    s.Poll();
  }
  uint8_t code = 27;
  if (!s.keys.empty()) {
    code = s.keys.front();
    s.keys.pop_front();
    s.ignoredPolls = 0;
    if (s.keys.empty()) {
      s.keysStale = false;
    }
  } else if (!s.quitting) {
    code = 0;  // only inside the mouse handler, where no key can come
  }
  s.Trace("key " + std::to_string(code));
  return code;
}

// --- clock ---

ClockReading HeadlessHost::TimeOfDay() {
  return DosClock(state_->nowUs);
}

void HeadlessHost::Delay(uint32_t ms) {
  state_->Trace("delay " + std::to_string(ms));
  state_->Advance(uint64_t{ms} * kUsPerMs);
}

// --- video ---

bool HeadlessHost::SetMode(uint16_t mode) {
  if (mode != 0x101 || state_->settings.noVesa) {
    state_->Trace(TraceFile::ModeRefused(mode));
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
  for (size_t i = 0; i < s.dac.size(); ++i) {
    s.dac[i] = palette[i] & 0x3FU;  // the DAC keeps 6 bits
  }
  s.Trace(TraceFile::DacEvent(s.dac));
}

void HeadlessHost::WaitRetrace() {
  State& s = *state_;
  s.Advance(NextRetrace(s.nowUs) - s.nowUs);
  s.Trace("retrace");
}

// --- mouse driver ---

bool HeadlessHost::MouseReset() {
  State& s = *state_;
  if (s.settings.noMouse) {
    s.Trace("mouse reset none");
    return false;
  }
  s.xMin = 0;
  s.xMax = 639;
  s.yMin = 0;
  s.yMax = 479;
  s.mouseX = 320;
  s.mouseY = 240;
  s.handler = {};
  s.Trace("mouse reset");
  return true;
}

void HeadlessHost::MouseShowPointer() {
  state_->Trace("mouse show");
}

void HeadlessHost::MouseHidePointer() {
  state_->Trace("mouse hide");
}

MouseReading HeadlessHost::MouseRead() {
  State& s = *state_;
  s.Poll();
  if (s.mouseNew) {
    s.mouseNew = false;
    s.ignoredPolls = 0;
  }
  return MouseReading{s.mouseX, s.mouseY, s.buttons};
}

void HeadlessHost::MouseSetPosition(int16_t x, int16_t y) {
  State& s = *state_;
  s.mouseX = s.ClampX(x);
  s.mouseY = s.ClampY(y);
  s.Trace("mouse setpos " + std::to_string(s.mouseX) + " " + std::to_string(s.mouseY));
}

void HeadlessHost::MouseSetXRange(int16_t min, int16_t max) {
  State& s = *state_;
  s.xMin = std::min(min, max);  // the driver swaps reversed limits
  s.xMax = std::max(min, max);
  s.mouseX = s.ClampX(s.mouseX);
  s.Trace("mouse xrange " + std::to_string(s.xMin) + " " + std::to_string(s.xMax));
}

void HeadlessHost::MouseSetYRange(int16_t min, int16_t max) {
  State& s = *state_;
  s.yMin = std::min(min, max);
  s.yMax = std::max(min, max);
  s.mouseY = s.ClampY(s.mouseY);
  s.Trace("mouse yrange " + std::to_string(s.yMin) + " " + std::to_string(s.yMax));
}

void HeadlessHost::MouseSetEventHandler(MouseEventHandler handler) {
  State& s = *state_;
  s.handler = std::move(handler);
  s.Trace(s.handler ? "mouse handler on" : "mouse handler off");
}

// --- speaker ---

void HeadlessHost::Tone(uint32_t hz, uint32_t ms) {
  state_->Trace("tone " + std::to_string(hz) + " " + std::to_string(ms));
  state_->Advance(uint64_t{ms} * kUsPerMs);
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
