#include "host/headless/HeadlessHost.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>

#include "codec/ConfinedPath.h"
#include "codec/Crc32.h"
#include "codec/Escaped.h"
#include "codec/OutputFile.h"
#include "codec/Png.h"
#include "codec/RegularFile.h"
#include "host/ConsoleWriter.h"
#include "host/ProgramEnd.h"
#include "host/TraceFile.h"
#include "host/headless/ReplayParser.h"
#include "host/headless/ScriptParser.h"
#include "host/machine/Dac.h"
#include "host/machine/DosClock.h"
#include "host/machine/Machine.h"

namespace dovrel::host::headless {
namespace {

using machine::kUsPerMs;
constexpr uint64_t kPollStepUs = 1000;                  // an idle poll lets 1 ms pass
constexpr uint64_t kQuitGraceUs = 60ULL * 1000 * 1000;  // 60 s after the quit request
// Bounds the scratch buffer however large the backlog: 4096 frames of 16-bit stereo take 16384
// bytes.
constexpr uint64_t kAudioChunkFrames = 4096;
constexpr uint64_t kMaxScriptBytes = uint64_t{64} << 20;  // far beyond any session's steps
// The last minute of a wait is polled as it passes (the screens animate as
// they would); what lies before it is jumped over, with at most its last
// second of audio rendered (nobody hears a headless run).
constexpr uint64_t kWaitPolledUs = 60ULL * 1000 * 1000;
constexpr uint64_t kMaxJumpAudioUs = 1000ULL * 1000;

std::string ReadScriptFile(const std::string& path) {
  // A regular file of a sane size: a folder, a FIFO or /dev/zero is refused.
  const codec::FileBytes read = codec::ReadRegularFile(path, kMaxScriptBytes);
  if (!read.Ok()) {
    throw std::runtime_error("cannot read the script file " + codec::Escaped(path) +
                             " (DOVREL_SCRIPT): " + read.reason);
  }
  return {read.bytes.begin(), read.bytes.end()};
}

}  // namespace

// What only the headless host has: virtual time, the script and the trace.
// The machine itself is the shared one.
struct HeadlessHost::State final : Polls {
  HostSettings settings;
  std::optional<ConsoleWriter> console;
  // Grows for the whole run, whether or not a console is attached.
  std::string consoleBytes;

  std::optional<TraceFile> traceFile;
  std::vector<std::string> trace;
  bool keepTrace = true;

  // Microseconds since midnight of the virtual day. It starts at settings.startMs, not at 0, so a
  // span since the start needs that subtracted.
  uint64_t nowUs = 0;
  // Counted from the start of the run, not from midnight; unset means no limit.
  std::optional<uint64_t> limitUs;

  machine::Machine& machine;

  // A replay: its input comes at the service points it names, its clock
  // readings and audio answer as recorded.
  bool replaying = false;
  std::vector<ReplayEntry> replay;
  size_t replayNext = 0;
  std::optional<ClockReading> replayClock;
  std::optional<std::optional<AudioFormat>> replayAudio;

  // Quit request and stop.
  uint64_t quitStartUs = 0;
  // Set once by Stop; from then on Advance lets time pass without ending the run a second time.
  bool stopped = false;

  // Audio.
  bool audioOpen = false;
  AudioFormat audioFormat;
  AudioRender render;
  uint64_t audioStartUs = 0;
  // The position in the open stream, including frames a jump skipped. audioFrames below counts
  // only frames really rendered, over all opens.
  uint64_t audioFramesThisOpen = 0;
  uint64_t audioFrames = 0;
  bool audioHeard = false;
  // Depth of nested locks; rendering waits until it is back at 0.
  int audioLocks = 0;
  std::vector<uint8_t> scratch;

  explicit State(machine::Machine& shared) : machine(shared) { SetHooks({}); }

  // The hooks hold `this`, so a State must stay at one address: it is not copyable and lives
  // behind the host's unique_ptr. All three hooks are replaced together, which is why setting an
  // observer passes the trace and snapshot hooks again.
  void SetHooks(std::function<void(const machine::Step&)> began) {
    machine.SetHooks(machine::Machine::Hooks{[this](const std::string& line) { Trace(line); },
                                             std::move(began),
                                             [this](const std::string& name) { WriteSnap(name); }});
  }

  ~State() override = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  [[nodiscard]] bool Quitting() const { return machine.Quitting(); }

  void Trace(const std::string& event) {
    std::string line = TraceFile::Format(nowUs / kUsPerMs, event);
    if (traceFile) {
      traceFile->Line(line);
    }
    if (keepTrace) {
      trace.push_back(std::move(line));
    }
  }

  // `stopped` is set before the throw, so host calls made while the stack unwinds, such as a delay
  // in some cleanup, do not throw again from Advance. The trace line and the message are out
  // before main sees the exit code.
  [[noreturn]] void Stop(const std::string& message) {
    stopped = true;
    Trace("stop 99");
    std::fprintf(stderr, "dovrel: %s\n", message.c_str());
    std::fflush(stderr);
    throw ProgramEnd{kExitHeadlessStuck};
  }

  void Advance(uint64_t us) {
    nowUs += us;
    // Audio comes before the limit checks, so the trace of a stopped run still has the sound up to
    // its last moment accounted for.
    PumpAudio();
    if (stopped) {
      return;
    }
    if (Quitting() && nowUs - quitStartUs >= kQuitGraceUs) {
      Stop("the program did not end within 60 s of virtual time after its script ended");
    }
    // Reaching the limit exactly is allowed. With a start at 1000 ms and a limit of 500 ms, the
    // clock may stand at 1500 ms, and the next 1 ms poll stops the run.
    if (limitUs && nowUs - settings.startMs * kUsPerMs > *limitUs) {
      Stop("the program ran past its limit of " + std::to_string(*limitUs / kUsPerMs) +
           " ms of virtual time");
    }
  }

  // Time passes with nothing polled: a long wait's far part.
  void JumpTo(uint64_t targetUs) {
    // Moves the stream position forward so that Advance finds at most one second to render. At
    // 22050 Hz, a stream opened at 0 and a jump from 0 to 10 s give 220500 frames due and 22050
    // kept, so the position becomes 198450. A shorter backlog is left whole.
    if (audioOpen) {
      const uint64_t due = (targetUs - audioStartUs) * static_cast<uint64_t>(audioFormat.rate) / 1000000;
      const uint64_t kept = kMaxJumpAudioUs * static_cast<uint64_t>(audioFormat.rate) / 1000000;
      if (due > audioFramesThisOpen + kept) {
        audioFramesThisOpen = due - kept;
      }
    }
    // The target must not lie before nowUs, or the unsigned difference wraps; BeginPoll checks
    // this before it jumps.
    Advance(targetUs - nowUs);
  }

  // --- audio: pulled on virtual time ---
  void CloseAudio() {
    if (!audioOpen) {
      return;
    }
    PumpAudio();
    audioOpen = false;
    render = {};
    Trace("audio close");
  }

  // --- audio: pulled on virtual time ---
  void PumpAudio() {
    if (!audioOpen || audioLocks > 0 || !render) {
      return;
    }
    // Worked out from the opening time rather than added up per step, so rounding does not pile
    // up. At 22050 Hz a 1 ms poll is worth 22.05 frames: after 20 polls 441 are due, where adding
    // 22 each time would give 440.
    const uint64_t due = (nowUs - audioStartUs) * static_cast<uint64_t>(audioFormat.rate) / 1000000;
    const size_t frameBytes =
        static_cast<size_t>(audioFormat.channels) * static_cast<size_t>(audioFormat.bits / 8);
    // A backlog is rendered in pieces: 10000 frames go as 4096, 4096 and 1808.
    while (audioFramesThisOpen < due) {
      const uint64_t frames = std::min(due - audioFramesThisOpen, kAudioChunkFrames);
      // The buffer starts as silence, which is 0x80 for 8-bit samples and 0 for 16-bit ones, so
      // bytes the renderer leaves alone do not count as sound.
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
  // NAME.png, NAME.idx and NAME.pal, inside the snapshot folder: a name or
  // link that leads out of it is refused, and a link in the last place is
  // never followed.
  void WriteSnap(const std::string& name) {
    const std::filesystem::path folder = settings.snapsDir.empty() ? std::string{"."} : settings.snapsDir;
    std::string why;
    for (const char* suffix : {".png", ".idx", ".pal"}) {
      if (!codec::ConfinedPath(folder, name + suffix, why)) {
        std::string message = "snap " + codec::Escaped(name) + ": ";
        message += codec::Escaped(name + suffix);
        message += " " + why;
        message += " (snapshots stay in the current folder, or in DOVREL_SNAPS when it is set)";
        Stop(message);
      }
    }
    const DacPalette dac = machine.Dac().Registers();
    const std::array<uint8_t, 768> palette = machine::DacToRgb(dac);
    const auto pixels = machine.Frame().Pixels();
    const codec::PngBytes png =
        codec::EncodePngIndexed(FrameBuffer::kWidth, FrameBuffer::kHeight, pixels, palette, false);
    if (!png.error.empty()) {
      Stop("snap " + codec::Escaped(name) + ": " + png.error);
    }
    // The three as one: a full disk leaves none of them, not a picture
    // without its indices.
    const std::array<codec::WholeFile, 3> files{{{(folder / (name + ".png")).string(), png.bytes},
                                                 {(folder / (name + ".idx")).string(), pixels},
                                                 {(folder / (name + ".pal")).string(), dac}}};
    const std::string error = codec::WriteWholeFiles(files, codec::FinalLink::kRefuse);
    if (!error.empty()) {
      Stop("snap " + codec::Escaped(name) + ": " + codec::Escaped(error));
    }
  }

  void Load(std::string_view text, const std::string& source) {
    if (IsReplay(text)) {
      replaying = true;
      for (ReplayEntry& entry : ParseReplay(text, source)) {
        replay.push_back(std::move(entry));
      }
      return;
    }
    for (ScriptStep& step : ParseScript(text, source)) {
      machine.Queue(std::move(step));
    }
  }

  void BeginQuit() {
    machine.RequestQuit();
    quitStartUs = nowUs;
    Trace("quit");
  }

  // Every call the program makes is a service point; a replay's input for
  // it comes here, outside the mouse handler, as the window took it.
  void Service() {
    const uint64_t call = machine.ServicePoint();
    if (!replaying || machine.InHandler()) {
      return;
    }
    while (replayNext < replay.size() && replay[replayNext].at <= call) {
      const ReplayEntry& entry = replay[replayNext++];
      switch (entry.kind) {
        case ReplayEntry::Kind::kStep:
          if (entry.step.kind == machine::StepKind::kQuit) {
            if (!Quitting()) {
              BeginQuit();
            }
          } else if (entry.step.kind == machine::StepKind::kClick) {
            machine.Queue(entry.step);  // a tap, run when the magazine waits, as it was
          } else {
            machine.Apply(entry.step);
          }
          break;
        case ReplayEntry::Kind::kClock:
          replayClock = entry.clock;
          break;
        case ReplayEntry::Kind::kAudio:
          replayAudio = entry.audio;
          break;
      }
    }
  }

  // A poll's first half: idle time, then the input if the magazine waits
  // (machine/WaitRule.h has the rule); the end of the script (or of a
  // replay's input) is the quit request.
  void BeginPoll() {
    if (!machine.BeginPoll()) {
      return;
    }
    if (const auto end = machine.WaitEndUs(); end && *end > nowUs + kWaitPolledUs) {
      JumpTo(*end - kWaitPolledUs);
    }
    Advance(kPollStepUs);
    if (machine.RunInput(nowUs) && replayNext == replay.size()) {
      BeginQuit();
    }
  }

  void Poll() {
    Service();
    BeginPoll();
    machine.EndPoll();
  }

  // --- the polls (virtual time: an idle poll lets 1 ms pass) ---
  MouseReading MouseRead() override {
    Service();
    BeginPoll();
    const MouseReading reading = machine.ReadMouse();
    machine.EndPoll();
    return reading;
  }

  bool KeyWaiting() override {
    Poll();
    return machine.Keys().Waiting();
  }

  uint8_t ReadKey() override {
    // Waiting for a key is polling until one comes; the quit request always
    // brings one. Inside the mouse handler no key can come.
    Poll();
    while (!machine.Keys().Waiting() && !machine.InHandler()) {
      Poll();
    }
    return machine.Keys().Waiting() ? machine.ReadKey() : 0;
  }
};

HeadlessHost::HeadlessHost(const HostSettings& settings)
    : HeadlessHost(settings, ConsoleSink{stdout, isatty(STDOUT_FILENO) != 0}) {}

HeadlessHost::HeadlessHost(const HostSettings& settings, ConsoleSink console)
    : state_(std::make_unique<State>(TheMachine())) {
  State& s = *state_;
  s.settings = settings;
  s.machine.Configure(!settings.noVesa, !settings.noMouse);
  s.nowUs = uint64_t{settings.startMs} * kUsPerMs;
  if (console.out != nullptr) {
    s.console.emplace(console.out, settings.console, console.terminal);
  }
  if (!settings.script.empty()) {
    s.Load(ReadScriptFile(settings.script), settings.script);
  }
  if (!settings.trace.empty()) {
    s.traceFile.emplace(settings.trace);
  }
}

// The console is finished while the state still exists; the trace file is put in place afterwards,
// when the state's own destruction runs TraceFile's destructor.
HeadlessHost::~HeadlessHost() {
  if (state_->console) {
    state_->console->Finish();
  }
}

void HeadlessHost::AddScript(const std::string& text) {
  state_->Load(text, "script");
}

const std::vector<std::string>& HeadlessHost::TraceLines() const {
  return state_->trace;
}
// Turning it off also drops the lines kept so far.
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
  return state_->machine.Dac().Registers();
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
  return state_->machine.StepsLeft();
}
MouseReading HeadlessHost::PeekMouse() const {
  return state_->machine.Mouse().Read();
}
bool HeadlessHost::HasMouseHandler() const {
  return state_->machine.Mouse().HasHandler();
}
void HeadlessHost::SetVirtualTimeLimit(uint64_t ms) {
  state_->limitUs = ms * kUsPerMs;
}

void HeadlessHost::ObserveSteps(std::function<void(uint64_t ms, const machine::Step& step)> observer) {
  State& s = *state_;
  // The time is taken when the step begins and made relative to the start: a start at 5000 ms and
  // a clock at 5250999 us give 250. A later call replaces the observer.
  s.SetHooks([&s, observer = std::move(observer)](const machine::Step& step) {
    observer(s.nowUs / kUsPerMs - s.settings.startMs, step);
  });
}

// --- the ports ---

void HeadlessHost::Service() {
  state_->Service();
}

void HeadlessHost::Trace(std::string_view event) {
  state_->Trace(std::string(event));
}

Polls& HeadlessHost::TheirPolls() {
  return *state_;
}

void HeadlessHost::TextScreen() {
  if (state_->console) {
    state_->console->SetTextMode();
  }
}

void HeadlessHost::TextColour(uint8_t colour) {
  if (state_->console) {
    state_->console->SetForeground(colour);
  }
}

void HeadlessHost::Text(std::string_view cp866) {
  state_->consoleBytes.append(cp866);
  if (state_->console) {
    state_->console->Write(cp866);
  }
}

ClockReading HeadlessHost::ReadClock() {
  if (state_->replayClock) {
    return *state_->replayClock;
  }
  return machine::DosClockFromUs(state_->nowUs);
}

void HeadlessHost::PassTime(uint32_t ms) {
  state_->Advance(uint64_t{ms} * kUsPerMs);
}

void HeadlessHost::SoundTone(uint32_t hz, uint32_t ms) {
  static_cast<void>(hz);  // nobody hears a headless run; its time passes
  PassTime(ms);
}

void HeadlessHost::AwaitRetrace() {
  State& s = *state_;
  s.Advance(machine::NextRetraceUs(s.nowUs) - s.nowUs);
}

bool HeadlessHost::OpenAudio(AudioFormat& format, AudioRender render) {
  State& s = *state_;
  if (s.audioOpen) {
    s.CloseAudio();
  }
  if (const std::optional<std::optional<AudioFormat>> answer = std::exchange(s.replayAudio, std::nullopt)) {
    // The live session's output: the format it got, or none at all.
    if (!*answer) {
      return false;
    }
    format = **answer;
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
  return true;
}

void HeadlessHost::CloseAudio() {
  state_->CloseAudio();
}

// Single-threaded: the lock only holds rendering off until the matching
// unlock, as the audio thread would wait for it.
void HeadlessHost::LockAudio() {
  ++state_->audioLocks;
}

void HeadlessHost::UnlockAudio() {
  State& s = *state_;
  if (s.audioLocks > 0 && --s.audioLocks == 0) {
    s.PumpAudio();
  }
}

}  // namespace dovrel::host::headless
