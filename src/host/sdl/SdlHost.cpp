#include "host/sdl/SdlHost.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <thread>
#include <tuple>

#include "host/ConsoleWriter.h"
#include "host/LivePolls.h"
#include "host/LiveRecording.h"
#include "host/MachineHost.h"
#include "host/TraceFile.h"
#include "host/keys/Keyboard.h"
#include "host/machine/DosClock.h"
#include "host/machine/Machine.h"
#include "host/machine/ScriptWords.h"
#include "host/sdl/Audio.h"
#include "host/sdl/Clock.h"
#include "host/sdl/HotKeys.h"
#include "host/sdl/PointerFilter.h"
#include "host/sdl/Presenter.h"
#include "host/sdl/Window.h"

namespace dovrel::host::sdl {
namespace {

using keys::HotKey;
using keys::Keyboard;
using keys::KeyModifiers;
using keys::PhysicalKey;
using machine::MouseButton;
using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The longest an idle poll or a wait sleeps before it looks again.
constexpr auto kIdleWait = milliseconds(20);
// Service points come thick and fast in drawing loops; the event queue is
// looked at no more often than this.
constexpr auto kPumpInterval = milliseconds(1);

KeyModifiers ModifiersOf(Uint16 mod) {
  return KeyModifiers{(mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0, (mod & KMOD_SHIFT) != 0};
}

std::optional<MouseButton> ButtonOf(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return MouseButton::kLeft;
    case SDL_BUTTON_RIGHT:
      return MouseButton::kRight;
    case SDL_BUTTON_MIDDLE:
      return MouseButton::kMiddle;
    default:
      return std::nullopt;
  }
}

class SdlHost final : public MachineHost, private LivePolls::Source {
 public:
  explicit SdlHost(const HostSettings& settings);
  ~SdlHost() override;

 private:
  void Pump(bool force);
  // An event from SDL, taken at once, as the driver's interrupt took the
  // hand's: the program sees it at this service point, and the recording
  // names the point, so a replay shows it there too.
  void Accept(const SDL_Event& event);
  void Handle(const SDL_Event& event);
  void HandleKeyDown(const SDL_KeyboardEvent& key);
  void HandleWindowEvent(const SDL_WindowEvent& event);
  void PointerAt(int x, int y, bool leaving, bool& changed);
  // Whether SDL's window-leave notice is next in the queue: the motion just
  // taken is SDL's own, clamped to the window's edge.
  static bool LeaveIsNext();
  // Whether a motion may reach the mouse driver (PointerFilter).
  bool MotionPasses(int x, int y, bool leaving);
  void WarpIfDue();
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
  void HandleButton(const SDL_MouseButtonEvent& button);
  void RequestQuit();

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

  Keyboard keyboard_{TheMachine().KeyBufferForInput()};

  AudioOutput audio_;
  LiveRecording recording_{settings_.record};
  std::optional<TraceFile> trace_;
  PointerFilter pointerFilter_;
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
  WarpIfDue();
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) {
    Accept(event);
  }
}

bool SdlHost::LeaveIsNext() {
  SDL_Event next;
  return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
         next.type == SDL_WINDOWEVENT && next.window.event == SDL_WINDOWEVENT_LEAVE;
}

bool SdlHost::MotionPasses(int x, int y, bool leaving) {
  if (!window_) {
    return true;
  }
  const FramePoint point = window_->ToFrame(x, y);
  const MouseReading cursor = TheMachine().Mouse().Read();
  return pointerFilter_.Pass(SessionMs(), leaving, point.x == cursor.x && point.y == cursor.y);
}

void SdlHost::WarpIfDue() {
  if (window_ && TheMachine().HasMouse() && pointerFilter_.TakeWarp(SessionMs())) {
    const MouseReading at = TheMachine().Mouse().Read();
    window_->WarpTo(FramePoint{at.x, at.y});
  }
}

void SdlHost::Trace(std::string_view event) {
  if (trace_) {
    trace_->Write(SessionMs(), event);
  }
}

void SdlHost::Accept(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      HandleWindowEvent(event.window);
      WarpIfDue();
      return;
    case SDL_MOUSEMOTION:
      // Judged as it comes, against the window's geometry of that moment:
      // SDL's own motion as the pointer leaves, and those of a fullscreen
      // switch, are no reader's.
      if (!MotionPasses(event.motion.x, event.motion.y, LeaveIsNext())) {
        return;
      }
      break;
    case SDL_QUIT:
      // At once, not at the next wait: a program that never waits must still
      // hear it, and a second interrupt must end the process.
      RequestQuit();
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      break;
    default:
      return;
  }
  Handle(event);
}

void SdlHost::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      HandleKeyDown(event.key);
      break;
    case SDL_KEYUP:
      keyboard_.KeyUp();
      break;
    case SDL_TEXTINPUT: {
      const std::string typed = keyboard_.Text(event.text.text);
      if (!typed.empty()) {
        polls_.Noticed();
        TheMachine().KeysCame();
        recording_.Keys(typed);
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      bool changed = false;
      PointerAt(event.motion.x, event.motion.y, false, changed);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      HandleButton(event.button);
      break;
    default:
      break;
  }
  WarpIfDue();
}

void SdlHost::HandleKeyDown(const SDL_KeyboardEvent& key) {
  const Keyboard::Press press =
      keyboard_.KeyDown(static_cast<PhysicalKey>(key.keysym.scancode), ModifiersOf(key.keysym.mod));
  if (press.hotKey != HotKey::kNone) {
    ApplyHotKey(press.hotKey, key.repeat != 0,
                HotKeyParts{window_.get(), pointerFilter_, audio_, presenter_, TheMachine(),
                            settings_.screenshotDir, SessionMs()});
    return;
  }
  if (press.typed.count > 0) {
    polls_.Noticed();
    TheMachine().KeysCame();
    recording_.Keys(std::string(press.typed.codes.begin(), press.typed.codes.begin() + press.typed.count));
  }
}

void SdlHost::HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      RequestQuit();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      audio_.SetInactive(false);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      audio_.SetInactive(settings_.muteInactive);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MOVED:
      pointerFilter_.GeometryChanged(SessionMs());
      presenter_.Repaint();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
      presenter_.Repaint();
      break;
    default:
      break;
  }
}

void SdlHost::PointerAt(int x, int y, bool leaving, bool& changed) {
  if (!window_ || !TheMachine().HasMouse() || !MotionPasses(x, y, leaving)) {
    return;
  }
  if (TheMachine().MoveTo(window_->ToFrame(x, y))) {
    changed = true;
    polls_.Noticed();
    recording_.Moved(TheMachine().Mouse().Read());
  }
}

void SdlHost::HandleButton(const SDL_MouseButtonEvent& button) {
  const auto which = ButtonOf(button.button);
  if (!which || !TheMachine().HasMouse()) {
    return;
  }
  bool changed = false;
  PointerAt(button.x, button.y, false, changed);
  const bool down = button.state == SDL_PRESSED;
  if (TheMachine().SetButton(*which, down)) {
    polls_.Noticed();
    recording_.Button(*which, down);
  }
}

void SdlHost::RequestQuit() {
  if (keyboard_.Quitting()) {
    return;
  }
  keyboard_.RequestQuit();
  Trace("quit");
  polls_.Noticed();
  recording_.Quit();
  // The program now unwinds on its own; a second Ctrl+C ends one that does
  // not. (An ignored SIGINT, as in a background job, stays ignored.)
  struct sigaction current {};
  if (sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
    std::signal(SIGINT, SIG_DFL);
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
        Accept(event);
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
