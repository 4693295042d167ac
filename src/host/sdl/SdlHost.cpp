#include "host/sdl/SdlHost.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "host/ConsoleWriter.h"
#include "host/LivePolls.h"
#include "host/LiveRecording.h"
#include "host/MachineHost.h"
#include "host/TraceFile.h"
#include "host/machine/DosClock.h"
#include "host/machine/Machine.h"
#include "host/machine/ScriptWords.h"
#include "host/sdl/Audio.h"
#include "host/sdl/Clock.h"
#include "host/sdl/Events.h"
#include "host/sdl/Presenter.h"
#include "host/sdl/Window.h"

namespace dovrel::host::sdl {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The longest an idle poll or a wait sleeps before it looks again.
constexpr auto kIdleWait = milliseconds(20);
// Service points come thick and fast in drawing loops; the event queue is
// looked at no more often than this.
constexpr auto kPumpInterval = milliseconds(1);

class SdlHost final : public MachineHost, private LivePolls::Source {
 public:
  explicit SdlHost(const HostSettings& settings);
  ~SdlHost() override;

 private:
  // The events so far, each taken at once (Events), as the driver's
  // interrupt took the hand's.
  void Pump(bool force);
  // The ports (MachineHost).
  [[nodiscard]] bool Tracing() const override { return trace_.has_value(); }
  void Trace(std::string_view event) override;
  Polls& TheirPolls() override { return polls_; }
  void TextScreen() override;
  void TextColour(uint8_t colour) override { console_.SetForeground(colour); }
  void Text(std::string_view cp866) override;
  ClockReading ReadClock() override;
  void PassTime(uint32_t ms) override { SleepUntil(SteadyClock::now() + milliseconds(ms), true); }
  void SoundTone(uint32_t hz, uint32_t ms) override;
  void AwaitRetrace() override;
  bool OpenDisplay() override;
  void PresentNow() override { Present(); }
  void WarpPointer(MouseReading at) override;
  bool OpenAudio(AudioFormat& format, AudioRender render) override;
  void CloseAudio() override { audio_.Close(); }
  void LockAudio() override { audio_.Lock(); }
  void UnlockAudio() override { audio_.Unlock(); }

  // The polls' side (LivePolls::Source). A service point: the events so
  // far, then a present if one is due.
  void Service() override;
  uint64_t NowUs() override { return SessionMs() * 1000; }
  void Idle() override;
  // Sleeps until `deadline` or the next event, whichever comes first.
  void WaitForEvent(SteadyClock::time_point deadline);
  // Sleeps until `deadline` precisely, handling events on the way.
  void SleepUntil(SteadyClock::time_point deadline, bool presentOnTheWay);
  // How long an idle poll may sleep: until the next event, at most a while,
  // not past a due present (a changed frame, a note to take away).
  [[nodiscard]] SteadyClock::time_point IdleDeadline() const;
  void PresentIfDue() { presenter_.PresentIfDue(window_.get(), SessionMs()); }
  void Present() { presenter_.Present(window_.get(), SessionMs()); }
  [[nodiscard]] uint64_t SessionMs() const {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<milliseconds>(SteadyClock::now() - origin_).count());
  }

  const HostSettings settings_;
  const SteadyClock::time_point origin_ = SteadyClock::now();
  ConsoleWriter console_;
  bool sdlStarted_ = false;

  // No events are pumped while the driver runs the program's handler, so it
  // never runs inside itself.
  LivePolls polls_{TheMachine(), *this};
  std::unique_ptr<Window> window_;
  Presenter presenter_{TheMachine()};
  SteadyClock::time_point lastPump_{};

  AudioOutput audio_;
  LiveRecording recording_{settings_.record};
  std::optional<TraceFile> trace_;
  Events events_{EventParts{TheMachine(), polls_, recording_, window_, audio_, presenter_, settings_,
                            [this] { return SessionMs(); },
                            [this](std::string_view event) { Trace(event); }}};
};

SdlHost::SdlHost(const HostSettings& settings)
    : settings_(settings), console_(stdout, settings.console, isatty(STDOUT_FILENO) != 0) {
  TheMachine().Configure(!settings.noVesa, !settings.noMouse);
  // The event subsystem also turns SIGINT into SDL_QUIT, which is how an
  // interrupt becomes the quit request. Video and audio start when asked
  // for, so a machine without a display still runs the text phase.
  if (SDL_Init(SDL_INIT_EVENTS) == 0) {
    sdlStarted_ = true;
  } else {
    std::fprintf(stderr, "dovrel: SDL did not start: %s\n", SDL_GetError());
  }
  if (!settings_.trace.empty()) {
    trace_.emplace(settings_.trace);
    TheMachine().SetHooks(machine::Machine::Hooks{[this](const std::string& line) { Trace(line); }, {}, {}});
  }
  audio_.ChangeVolume(settings_.volume - kVolumeSteps);
}

SdlHost::~SdlHost() {
  window_.reset();
  audio_.Shutdown();
  console_.Finish();
  if (sdlStarted_) {
    SDL_Quit();
  }
}

// --- service points ---

void SdlHost::Service() {
  const uint64_t call = TheMachine().ServicePoint();
  recording_.ServicePoint(call, TheMachine().InHandler());
  Pump(false);
  PresentIfDue();
}

void SdlHost::Pump(bool force) {
  if (TheMachine().InHandler() || !sdlStarted_) {
    return;
  }
  const auto now = SteadyClock::now();
  if (!force && now - lastPump_ < kPumpInterval) {
    return;
  }
  lastPump_ = now;
  events_.WarpIfDue();
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) {
    events_.Accept(event);
  }
}

void SdlHost::Trace(std::string_view event) {
  if (trace_) {
    trace_->Write(SessionMs(), event);
  }
}

void SdlHost::Idle() {
  WaitForEvent(IdleDeadline());
  PresentIfDue();
}

void SdlHost::WaitForEvent(SteadyClock::time_point deadline) {
  const auto now = SteadyClock::now();
  if (deadline > now) {
    if (window_) {
      // Rounded up, so the wait never ends before the deadline. The event
      // stays queued: inside a poll nothing is taken, so that a replay,
      // which gives input at the start of a call, sees the poll alike.
      const auto ms = std::chrono::ceil<milliseconds>(deadline - now).count();
      SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
    } else {
      // No window, no events but an interrupt, which the next pump finds.
      std::this_thread::sleep_until(deadline);
    }
  }
  // The next service point looks at the queue whatever the pump interval.
  lastPump_ = {};
}

void SdlHost::SleepUntil(SteadyClock::time_point deadline, bool presentOnTheWay) {
  for (;;) {
    Pump(true);
    if (presentOnTheWay) {
      PresentIfDue();
    }
    const auto now = SteadyClock::now();
    if (now >= deadline) {
      return;
    }
    auto wake = std::min(deadline, now + kIdleWait);
    if (presentOnTheWay && window_ && presenter_.FrameChanged()) {
      wake = std::min(wake, std::max(presenter_.NextDue(), now));
    }
    const auto whole = std::chrono::floor<milliseconds>(wake - now);
    if (window_ && !TheMachine().InHandler() && whole >= milliseconds(2)) {
      // Events wake this early; the last millisecond is slept precisely below.
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(whole.count() - 1)) == 1) {
        events_.Accept(event);
      }
    } else {
      std::this_thread::sleep_until(wake);
    }
  }
}

SteadyClock::time_point SdlHost::IdleDeadline() const {
  auto deadline = SteadyClock::now() + kIdleWait;
  if (window_ && presenter_.FrameChanged()) {
    deadline = std::min(deadline, presenter_.NextDue());
  }
  if (window_ && presenter_.NoteEndsAtMs() != 0) {
    deadline = std::min(deadline, origin_ + milliseconds(presenter_.NoteEndsAtMs()));
  }
  return deadline;
}

// --- the ports ---

void SdlHost::TextScreen() {
  // Text mode is the terminal again: the window goes away.
  window_.reset();
  console_.SetTextMode();
}

void SdlHost::Text(std::string_view cp866) {
  console_.Write(cp866);
  std::fflush(stdout);
}

ClockReading SdlHost::ReadClock() {
  const ClockReading now = machine::DosClockFromMs(LocalMsSinceMidnight());
  recording_.Clock(now);
  return now;
}

void SdlHost::SoundTone(uint32_t hz, uint32_t ms) {
  audio_.StartTone(hz, ms);
  SleepUntil(SteadyClock::now() + milliseconds(ms), true);
  audio_.EndTone();
}

void SdlHost::AwaitRetrace() {
  SleepUntil(origin_ + machine::NextRetrace(SteadyClock::now() - origin_), false);
  Present();
}

bool SdlHost::OpenDisplay() {
  if (!window_) {
    std::string error;
    window_ = Window::Open(settings_, error);
    if (!window_) {
      std::fprintf(stderr, "dovrel: cannot open the window: %s\n", error.c_str());
      return false;
    }
  }
  return true;
}

void SdlHost::WarpPointer(MouseReading at) {
  if (window_) {
    // The warp's own motion event maps back to this pixel: no handler call.
    window_->WarpTo(FramePoint{at.x, at.y});
  }
}

bool SdlHost::OpenAudio(AudioFormat& format, AudioRender render) {
  const bool opened = audio_.Open(format, std::move(render));
  recording_.Audio(opened ? &format : nullptr);
  return opened;
}

}  // namespace

std::unique_ptr<Host> CreateSdlHost(const HostSettings& settings) {
  return std::make_unique<SdlHost>(settings);
}

}  // namespace dovrel::host::sdl
