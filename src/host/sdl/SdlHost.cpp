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
#include "host/HeldInput.h"
#include "host/TraceFile.h"
#include "host/machine/DosClock.h"
#include "host/machine/Machine.h"
#include "host/sdl/Audio.h"
#include "host/sdl/Clock.h"
#include "host/sdl/DacColour.h"
#include "host/sdl/Keyboard.h"
#include "host/sdl/Note.h"
#include "host/sdl/PointerFilter.h"
#include "host/sdl/Recorder.h"
#include "host/sdl/Screenshot.h"
#include "host/sdl/Window.h"

namespace dovrel::host::sdl {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto kRetrace = std::chrono::nanoseconds(1'000'000'000 / 60);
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

class SdlHost final : public Host, private HeldInput<SDL_Event>::Source {
 public:
  explicit SdlHost(const HostSettings& settings);
  ~SdlHost() override;

  void SetTextMode() override;
  void SetForeground(uint8_t colour) override;
  void Write(std::string_view cp866) override;
  bool KeyWaiting() override;
  uint8_t ReadKey() override;
  ClockReading TimeOfDay() override;
  void Delay(uint32_t ms) override;
  bool SetMode(uint16_t mode) override;
  FrameBuffer& Frame() override { return machine_.Frame(); }
  void LoadDac(DacPalette palette) override;
  void WaitRetrace() override;
  bool MouseReset() override;
  void MouseShowPointer() override;
  void MouseHidePointer() override;
  MouseReading MouseRead() override;
  void MouseSetPosition(int16_t x, int16_t y) override;
  void MouseSetXRange(int16_t min, int16_t max) override;
  void MouseSetYRange(int16_t min, int16_t max) override;
  void MouseSetEventHandler(MouseEventHandler handler) override;
  void Tone(uint32_t hz, uint32_t ms) override;
  bool AudioOpen(AudioFormat& format, AudioRender render) override;
  void AudioClose() override;
  void AudioLock() override;
  void AudioUnlock() override;
  void TraceEvent(std::string_view event) override;

 private:
  void Pump(bool force);
  // An event from SDL: input is held (HeldInput) for the magazine to wait
  // (machine/WaitRule.h), so the program sees it where a replay of the
  // recording shows it too; window events and the quit request are
  // handled at once.
  void Accept(const SDL_Event& event);
  void Handle(const SDL_Event& event);
  void HandleKeyDown(const SDL_KeyboardEvent& key);
  void HandleHotKey(HotKey hotKey, bool repeat);
  void HandleWindowEvent(const SDL_WindowEvent& event);
  void PointerAt(int x, int y, bool leaving, bool& changed);
  // Whether SDL's window-leave notice is next in the queue: the motion just
  // taken is SDL's own, clamped to the window's edge.
  static bool LeaveIsNext();
  // Whether a motion may reach the mouse driver (PointerFilter).
  bool MotionPasses(int x, int y, bool leaving);
  void WarpIfDue();
  void Note(std::string text);
  void Trace(std::string_view event);
  void HandleButton(const SDL_MouseButtonEvent& button);
  void RequestQuit();

  // The polls' side (HeldInput::Source). A service point: the events so
  // far, then a present if one is due.
  void Service() override;
  uint64_t NowUs() override { return SessionMs() * 1000; }
  void Take(const SDL_Event& event) override { Handle(event); }
  void Idle() override;
  // Sleeps until `deadline` or the next event, whichever comes first.
  void WaitForEvent(SteadyClock::time_point deadline);
  // Sleeps until `deadline` precisely, handling events on the way.
  void SleepUntil(SteadyClock::time_point deadline, bool presentOnTheWay);
  [[nodiscard]] SteadyClock::time_point NextPresentDue() const { return lastPresent_ + kRetrace; }
  // How long an idle poll may sleep: until the next event, at most a while,
  // not past a due present (a changed frame, a note to take away).
  [[nodiscard]] SteadyClock::time_point IdleDeadline() const;
  [[nodiscard]] bool FrameChanged() const {
    return machine_.Frame().Generation() != presentedGeneration_ || machine_.Dac().Loads() != presentedDac_;
  }
  void PresentIfDue();
  void Present();
  [[nodiscard]] uint64_t SessionMs() const {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<milliseconds>(SteadyClock::now() - origin_).count());
  }

  const HostSettings settings_;
  const SteadyClock::time_point origin_ = SteadyClock::now();
  ConsoleWriter console_;
  bool sdlStarted_ = false;

  // Frame, DAC, mouse driver and key buffer. No events are pumped while the
  // driver runs the program's handler, so it never runs inside itself.
  machine::Machine machine_;
  HeldInput<SDL_Event> held_{machine_, *this};
  ColourTable colours_{};
  std::unique_ptr<Window> window_;
  uint64_t presentedGeneration_ = 0;
  uint64_t presentedDac_ = 0;
  bool needsRepaint_ = false;
  SteadyClock::time_point lastPresent_{};
  SteadyClock::time_point lastPump_{};

  Keyboard keyboard_{machine_.KeyBufferForInput()};

  AudioOutput audio_;
  std::unique_ptr<Recorder> recorder_;
  std::optional<TraceFile> trace_;
  PointerFilter pointerFilter_;
  NoteTimer notes_;
};

SdlHost::SdlHost(const HostSettings& settings)
    : settings_(settings), console_(stdout, settings.console, isatty(STDOUT_FILENO) != 0) {
  machine_.Configure(!settings.noVesa, !settings.noMouse);
  // The event subsystem also turns SIGINT into SDL_QUIT, which is how an
  // interrupt becomes the quit request. Video and audio start when asked
  // for, so a machine without a display still runs the text phase.
  if (SDL_Init(SDL_INIT_EVENTS) == 0) {
    sdlStarted_ = true;
  } else {
    std::fprintf(stderr, "dovrel: SDL did not start: %s\n", SDL_GetError());
  }
  if (!settings_.record.empty()) {
    recorder_ = Recorder::Open(settings_.record);
  }
  if (!settings_.trace.empty()) {
    trace_.emplace(settings_.trace);
    machine_.SetHooks(machine::Machine::Hooks{[this](const std::string& line) { Trace(line); }, {}, {}});
  }
  audio_.ChangeVolume(settings_.volume - kVolumeSteps);
}

SdlHost::~SdlHost() {
  window_.reset();
  audio_.Shutdown();
  console_.Finish();
  recorder_.reset();
  if (sdlStarted_) {
    SDL_Quit();
  }
}

// --- service points ---

void SdlHost::Service() {
  Pump(false);
  PresentIfDue();
}

void SdlHost::Pump(bool force) {
  if (machine_.InHandler() || !sdlStarted_) {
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
  const MouseReading cursor = machine_.Mouse().Read();
  return pointerFilter_.Pass(SessionMs(), leaving, point.x == cursor.x && point.y == cursor.y);
}

void SdlHost::WarpIfDue() {
  if (window_ && machine_.HasMouse() && pointerFilter_.TakeWarp(SessionMs())) {
    const MouseReading at = machine_.Mouse().Read();
    window_->WarpTo(FramePoint{at.x, at.y});
  }
}

void SdlHost::Note(std::string text) {
  notes_.Show(std::move(text), SessionMs());
  needsRepaint_ = true;
}

void SdlHost::Trace(std::string_view event) {
  if (trace_) {
    trace_->Write(SessionMs(), event);
  }
}

void SdlHost::TraceEvent(std::string_view event) {
  Trace("note " + std::string(event));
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
      // The switch is made when the key's turn comes; motions from now on
      // are held already.
      if (HotKeyFor(static_cast<PhysicalKey>(event.key.keysym.scancode), ModifiersOf(event.key.keysym.mod)) ==
              HotKey::kFullscreen &&
          event.key.repeat == 0) {
        pointerFilter_.Switched(SessionMs());
      }
      break;
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      break;
    default:
      return;
  }
  held_.Hold(event, [](const SDL_Event& held) { return held.type == SDL_MOUSEMOTION; });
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
        held_.Noticed();
        machine_.KeysCame();
        if (recorder_) {
          recorder_->Keys(SessionMs(), typed);
        }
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
    HandleHotKey(press.hotKey, key.repeat != 0);
    return;
  }
  if (press.typed.count > 0) {
    held_.Noticed();
    machine_.KeysCame();
    if (recorder_) {
      recorder_->Keys(SessionMs(),
                      std::string(press.typed.codes.begin(), press.typed.codes.begin() + press.typed.count));
    }
  }
}

void SdlHost::HandleHotKey(HotKey hotKey, bool repeat) {
  switch (hotKey) {
    case HotKey::kFullscreen:
      if (!repeat && window_) {
        // The pointer stays put on the screen while the window changes
        // under it: its jump is no reader's movement.
        pointerFilter_.Switched(SessionMs());
        window_->ToggleFullscreen();
        needsRepaint_ = true;
      }
      break;
    case HotKey::kScreenshot:
      if (!repeat) {
        Note(SaveScreenshot(settings_.screenshotDir, machine_.Frame(), machine_.Dac().Registers()).note);
      }
      break;
    case HotKey::kMute:
      if (!repeat) {
        const bool muted = audio_.ToggleMute();
        std::fprintf(stderr, "dovrel: sound %s\n", muted ? "muted" : "on");
        Note(muted ? "sound off" : "sound on");
      }
      break;
    case HotKey::kVolumeDown:
    case HotKey::kVolumeUp: {
      const int level = audio_.ChangeVolume(hotKey == HotKey::kVolumeUp ? 1 : -1);
      std::fprintf(stderr, "dovrel: volume %d/%d\n", level, kVolumeSteps);
      Note("volume " + std::to_string(level) + "/" + std::to_string(kVolumeSteps));
      break;
    }
    case HotKey::kNone:
      break;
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
      needsRepaint_ = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
      needsRepaint_ = true;
      break;
    default:
      break;
  }
}

void SdlHost::PointerAt(int x, int y, bool leaving, bool& changed) {
  if (!window_ || !machine_.HasMouse() || !MotionPasses(x, y, leaving)) {
    return;
  }
  if (machine_.MoveTo(window_->ToFrame(x, y))) {
    changed = true;
    held_.Noticed();
    if (recorder_) {
      const MouseReading at = machine_.Mouse().Read();
      recorder_->Move(SessionMs(), at.x, at.y);
    }
  }
}

void SdlHost::HandleButton(const SDL_MouseButtonEvent& button) {
  const auto which = ButtonOf(button.button);
  if (!which || !machine_.HasMouse()) {
    return;
  }
  bool changed = false;
  PointerAt(button.x, button.y, false, changed);
  const bool down = button.state == SDL_PRESSED;
  if (machine_.SetButton(*which, down)) {
    held_.Noticed();
    if (recorder_) {
      recorder_->Button(SessionMs(), *which, down);
    }
  }
}

void SdlHost::RequestQuit() {
  if (keyboard_.Quitting()) {
    return;
  }
  keyboard_.RequestQuit();
  Trace("quit");
  held_.Noticed();
  if (recorder_) {
    recorder_->Quit(SessionMs());
  }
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
      // Rounded up, so the wait never ends before the deadline.
      const auto ms = std::chrono::ceil<milliseconds>(deadline - now).count();
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(ms)) == 1) {
        Accept(event);
      }
    } else {
      // No window, no events but an interrupt, which the next pump finds.
      std::this_thread::sleep_until(deadline);
    }
  }
  Pump(true);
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
    if (presentOnTheWay && window_ && FrameChanged()) {
      wake = std::min(wake, std::max(NextPresentDue(), now));
    }
    const auto whole = std::chrono::floor<milliseconds>(wake - now);
    if (window_ && !machine_.InHandler() && whole >= milliseconds(2)) {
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
  if (window_ && FrameChanged()) {
    deadline = std::min(deadline, NextPresentDue());
  }
  if (window_ && notes_.EndsAtMs() != 0) {
    deadline = std::min(deadline, origin_ + milliseconds(notes_.EndsAtMs()));
  }
  return deadline;
}

void SdlHost::PresentIfDue() {
  if (notes_.TakeExpired(SessionMs())) {
    needsRepaint_ = true;
  }
  if (window_ && !machine_.InHandler() && (FrameChanged() || needsRepaint_) &&
      SteadyClock::now() >= NextPresentDue()) {
    Present();
  }
}

void SdlHost::Present() {
  if (!window_) {
    return;
  }
  const bool changed = FrameChanged();
  if (machine_.Dac().Loads() != presentedDac_) {
    colours_ = BuildColourTable(machine_.Dac().Registers());
  }
  window_->Present(machine_.Frame(), colours_, changed, notes_.Current(SessionMs()));
  presentedGeneration_ = machine_.Frame().Generation();
  presentedDac_ = machine_.Dac().Loads();
  needsRepaint_ = false;
  lastPresent_ = SteadyClock::now();
}

// --- console ---

void SdlHost::SetTextMode() {
  Service();
  // Text mode is the terminal again: the window goes away.
  window_.reset();
  console_.SetTextMode();
  Trace("textmode");
}

void SdlHost::SetForeground(uint8_t colour) {
  Service();
  console_.SetForeground(colour);
}

void SdlHost::Write(std::string_view cp866) {
  Service();
  console_.Write(cp866);
  std::fflush(stdout);
}

// --- keyboard ---

bool SdlHost::KeyWaiting() {
  return held_.KeyWaiting();
}

uint8_t SdlHost::ReadKey() {
  const uint8_t code = held_.ReadKey();
  Trace("key " + std::to_string(code));
  return code;
}

// --- clock ---

ClockReading SdlHost::TimeOfDay() {
  Service();
  return machine::DosClockFromMs(LocalMsSinceMidnight());
}

void SdlHost::Delay(uint32_t ms) {
  machine_.ProgramTime();
  Service();
  Trace("delay " + std::to_string(ms));
  SleepUntil(SteadyClock::now() + milliseconds(ms), true);
}

// --- video ---

bool SdlHost::SetMode(uint16_t mode) {
  Service();
  if (!machine_.ModeExists(mode)) {
    Trace(TraceFile::ModeRefused(mode));
    return false;
  }
  if (!window_) {
    std::string error;
    window_ = Window::Open(settings_, error);
    if (!window_) {
      std::fprintf(stderr, "dovrel: cannot open the window: %s\n", error.c_str());
      return false;
    }
  }
  machine_.SetMode();
  Present();
  Trace("mode 0x101");
  return true;
}

void SdlHost::LoadDac(DacPalette palette) {
  Service();
  machine_.LoadDac(palette);
  if (trace_) {
    Trace(TraceFile::DacEvent(machine_.Dac().Registers()));
  }
}

void SdlHost::WaitRetrace() {
  machine_.ProgramTime();
  Service();
  SleepUntil(origin_ + machine::NextRetrace(SteadyClock::now() - origin_), false);
  Present();
  Trace("retrace");
}

// --- mouse driver ---

bool SdlHost::MouseReset() {
  Service();
  const bool present = machine_.ResetMouse();
  Trace(present ? "mouse reset" : "mouse reset none");
  return present;
}

void SdlHost::MouseShowPointer() {
  Service();
  machine_.ShowPointer();
  Trace("mouse show");
}

void SdlHost::MouseHidePointer() {
  Service();
  machine_.HidePointer();
  Trace("mouse hide");
}

MouseReading SdlHost::MouseRead() {
  return held_.MouseRead();
}

void SdlHost::MouseSetPosition(int16_t x, int16_t y) {
  Service();
  machine_.Mouse().SetPosition(x, y);
  if (trace_) {
    const MouseReading at = machine_.Mouse().Read();
    Trace("mouse setpos " + std::to_string(at.x) + " " + std::to_string(at.y));
  }
  if (window_ && machine_.HasMouse()) {
    const MouseReading at = machine_.Mouse().Read();
    // The warp's own motion event maps back to this pixel: no handler call.
    window_->WarpTo(FramePoint{at.x, at.y});
  }
}

void SdlHost::MouseSetXRange(int16_t min, int16_t max) {
  Service();
  machine_.Mouse().SetXRange(min, max);
  Trace("mouse xrange " + std::to_string(std::min(min, max)) + " " + std::to_string(std::max(min, max)));
}

void SdlHost::MouseSetYRange(int16_t min, int16_t max) {
  Service();
  machine_.Mouse().SetYRange(min, max);
  Trace("mouse yrange " + std::to_string(std::min(min, max)) + " " + std::to_string(std::max(min, max)));
}

void SdlHost::MouseSetEventHandler(MouseEventHandler handler) {
  Service();
  machine_.Mouse().SetEventHandler(std::move(handler));
  Trace(machine_.Mouse().HasHandler() ? "mouse handler on" : "mouse handler off");
}

// --- speaker and audio ---

void SdlHost::Tone(uint32_t hz, uint32_t ms) {
  machine_.ProgramTime();
  Service();
  Trace("tone " + std::to_string(hz) + " " + std::to_string(ms));
  audio_.StartTone(hz, ms);
  SleepUntil(SteadyClock::now() + milliseconds(ms), true);
  audio_.EndTone();
}

bool SdlHost::AudioOpen(AudioFormat& format, AudioRender render) {
  Service();
  return audio_.Open(format, std::move(render));
}

void SdlHost::AudioClose() {
  Service();
  audio_.Close();
}

void SdlHost::AudioLock() {
  // Events first, so the mouse handler never runs with the audio held off.
  Service();
  audio_.Lock();
}

void SdlHost::AudioUnlock() {
  audio_.Unlock();
}

}  // namespace

std::unique_ptr<Host> CreateSdlHost(const HostSettings& settings) {
  return std::make_unique<SdlHost>(settings);
}

}  // namespace dovrel::host::sdl
