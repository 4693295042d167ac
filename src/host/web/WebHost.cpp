#include "host/web/WebHost.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "codec/Cp866.h"
#include "host/FrameBuffer.h"
#include "host/LivePolls.h"
#include "host/LiveRecording.h"
#include "host/MachineHost.h"
#include "host/TraceFile.h"
#include "host/keys/Keyboard.h"
#include "host/machine/Dac.h"
#include "host/machine/DosClock.h"
#include "host/machine/Machine.h"
#include "host/machine/ScriptWords.h"
#include "host/web/Page.h"

namespace dovrel::host::web {
namespace {

using Nanoseconds = std::chrono::nanoseconds;

// One tick of the BIOS clock, the finest time the waiting program can read:
// the longest a poll that finds nothing new sleeps while the program keeps
// reading the clock (input wakes it at once).
constexpr int kIdleWaitMs = 55;
// A program that read the clock this recently is taken to be timing itself;
// one that has not can see nothing change but by input, and its idle polls
// sleep until input comes.
constexpr double kClockLoopMs = 1000.0;
constexpr double kRetraceMs = 1000.0 / 60.0;
// Drawing loops call the machine thousands of times a frame; the page's
// queue is looked at no more often than this.
constexpr double kPumpIntervalMs = 1.0;

class WebHost final : public MachineHost, private LivePolls::Source {
 public:
  explicit WebHost(const HostSettings& settings) : settings_(settings) {
    TheMachine().Configure(!settings.noVesa, !settings.noMouse);
    if (!settings_.trace.empty()) {
      trace_.emplace(settings_.trace);
      TheMachine().SetHooks(
          machine::Machine::Hooks{[this](const std::string& line) { Trace(line); }, {}, {}});
    }
  }
  ~WebHost() override { PageAudioClose(); }

  void ScreenText(std::string_view cp866Lines) override { PageScreenText(cp866Lines); }

 private:
  // The polls' side (LivePolls::Source).
  void Service() override;
  uint64_t NowUs() override { return SessionUs(); }
  void Idle() override;
  // The ports (MachineHost). The trace, with DOVREL_TRACE, in the window's
  // forms, timed in milliseconds since the host began.
  [[nodiscard]] bool Tracing() const override { return trace_.has_value(); }
  void Trace(std::string_view event) override {
    if (trace_) {
      trace_->Write(SessionUs() / 1000, event);
    }
  }
  Polls& TheirPolls() override { return polls_; }
  void TextScreen() override;
  void TextColour(uint8_t colour) override { colour_ = static_cast<uint8_t>(colour & 15U); }
  void Text(std::string_view cp866) override;
  ClockReading ReadClock() override;
  void PassTime(uint32_t ms) override { SleepUntil(PageNow() + ms); }
  // The page has no speaker; the tone's time passes.
  void SoundTone(uint32_t hz, uint32_t ms) override {
    static_cast<void>(hz);
    PassTime(ms);
  }
  void AwaitRetrace() override;
  bool OpenDisplay() override;
  void PresentNow() override { Present(); }
  // A page cannot move the reader's pointer; the driver's position moves,
  // and the next movement takes it back to where the pointer is.
  void WarpPointer(MouseReading at) override { static_cast<void>(at); }
  bool OpenAudio(AudioFormat& format, AudioRender render) override;
  void CloseAudio() override { PageAudioClose(); }
  void Pump(bool force);
  // The page's input is taken at once, at this service point, as the
  // window host's is (the driver's interrupt on DOS).
  void Accept(PageEvent event);
  void Handle(const PageEvent& event);
  void HandleKeyDown(const PageEvent& event);
  // Sleeps until `deadlineMs` on the page's clock, handling events and
  // presenting frames on the way.
  void SleepUntil(double deadlineMs);
  [[nodiscard]] bool FrameChanged() const {
    return TheMachine().Frame().Generation() != presentedGeneration_ ||
           TheMachine().Dac().Loads() != presentedDac_;
  }
  [[nodiscard]] uint64_t SessionUs() const { return static_cast<uint64_t>((PageNow() - originMs_) * 1000.0); }
  void PresentIfDue();
  void Present();

  const HostSettings settings_;
  const double originMs_ = PageNow();
  uint8_t colour_ = 7;
  bool graphics_ = false;

  // No events are pumped while the driver runs the program's handler, so it
  // never runs inside itself.
  LivePolls polls_{TheMachine(), *this};
  LiveRecording recording_{settings_.record};
  std::optional<TraceFile> trace_;
  std::array<uint32_t, 256> rgba_{};  // the DAC as canvas pixels (red in the lowest byte)
  std::vector<uint32_t> pixels_ = std::vector<uint32_t>(FrameBuffer::kSize);
  uint64_t presentedGeneration_ = 0;
  uint64_t presentedDac_ = 0;
  double lastPresentMs_ = 0;
  double lastPumpMs_ = 0;
  double lastClockReadMs_ = -kClockLoopMs;

  keys::Keyboard keyboard_{TheMachine().KeyBufferForInput()};
};

// --- service points ---

void WebHost::Service() {
  recording_.ServicePoint(TheMachine().ServicePoint(), TheMachine().InHandler());
  Pump(false);
  PresentIfDue();
}

void WebHost::Pump(bool force) {
  if (TheMachine().InHandler()) {
    return;
  }
  const double now = PageNow();
  if (!force && now - lastPumpMs_ < kPumpIntervalMs) {
    return;
  }
  lastPumpMs_ = now;
  for (PageEvent event = NextPageEvent(); event.kind != PageEventKind::kNone; event = NextPageEvent()) {
    Accept(std::move(event));
  }
}

void WebHost::Accept(PageEvent event) {
  if (event.kind == PageEventKind::kQuit) {
    // At once, not at the next wait: a program that never waits must hear it.
    if (!keyboard_.Quitting()) {
      keyboard_.RequestQuit();
      polls_.Noticed();
      recording_.Quit();
      Trace("quit");
    }
    return;
  }
  Handle(event);
}

void WebHost::Handle(const PageEvent& event) {
  switch (event.kind) {
    case PageEventKind::kPointer:
      if (TheMachine().HasMouse() && TheMachine().MoveTo(machine::FramePoint{event.a, event.b})) {
        polls_.Noticed();
        recording_.Moved(TheMachine().Mouse().Read());
      }
      break;
    case PageEventKind::kButton:
      if (TheMachine().HasMouse() &&
          TheMachine().SetButton(static_cast<machine::MouseButton>(event.a), event.b != 0)) {
        polls_.Noticed();
        recording_.Button(static_cast<machine::MouseButton>(event.a), event.b != 0);
      }
      break;
    case PageEventKind::kKeyDown:
      HandleKeyDown(event);
      break;
    case PageEventKind::kKeyUp:
      keyboard_.KeyUp();
      break;
    case PageEventKind::kText: {
      const std::string typed = keyboard_.Text(event.text);
      if (!typed.empty()) {
        polls_.Noticed();
        TheMachine().KeysCame();
        recording_.Keys(typed);
      }
      break;
    }
    case PageEventKind::kClick: {
      // A tap has no time between press and release; the machine releases
      // the button once the input loop has read the press, as for a script.
      machine::Step click;
      click.kind = machine::StepKind::kClick;
      click.button = static_cast<machine::MouseButton>(event.a);
      click.text = "click " + std::string(machine::ButtonWord(click.button));
      recording_.Step(click.text);
      TheMachine().Queue(std::move(click));
      polls_.Noticed();
      break;
    }
    case PageEventKind::kStepMove: {
      // Queued like the tap's click, so that the magazine sees each move of
      // the approach at a wait of its own (a live move would land at once,
      // all of them at one service point).
      machine::Step move;
      move.kind = machine::StepKind::kMove;
      move.x = static_cast<int16_t>(event.a);
      move.y = static_cast<int16_t>(event.b);
      move.text = "move " + std::to_string(event.a) + " " + std::to_string(event.b);
      recording_.Step(move.text);
      TheMachine().Queue(std::move(move));
      polls_.Noticed();
      break;
    }
    case PageEventKind::kQuit:
    case PageEventKind::kNone:
      break;
  }
}

void WebHost::HandleKeyDown(const PageEvent& event) {
  const keys::KeyModifiers modifiers{(event.b & 1) != 0, (event.b & 2) != 0, (event.b & 4) != 0};
  const keys::Keyboard::Press press = keyboard_.KeyDown(static_cast<keys::PhysicalKey>(event.a), modifiers);
  const bool repeat = event.c != 0;
  switch (press.hotKey) {
    case keys::HotKey::kFullscreen:
      if (!repeat) {
        PageToggleFullscreen();
      }
      break;
    case keys::HotKey::kMute:
      if (!repeat) {
        PageNote(PageToggleMute());
      }
      break;
    case keys::HotKey::kVolumeDown:
    case keys::HotKey::kVolumeUp:
      PageNote(PageChangeVolume(press.hotKey == keys::HotKey::kVolumeUp ? 1 : -1));
      break;
    case keys::HotKey::kScreenshot:  // the browser saves pictures of a page itself
    case keys::HotKey::kNone:
      break;
  }
  if (press.typed.count > 0) {
    polls_.Noticed();
    TheMachine().KeysCame();
    recording_.Keys(std::string(press.typed.codes.begin(), press.typed.codes.begin() + press.typed.count));
  }
}

void WebHost::Idle() {
  // Nothing new: the program only waits, and so does the page, with no
  // timer unless the program is timing itself. What came is taken at the
  // next service point, not inside the poll.
  const bool timing = PageNow() - lastClockReadMs_ < kClockLoopMs;
  WaitForPage(timing ? kIdleWaitMs : kUntilInput, graphics_ && FrameChanged());
  lastPumpMs_ = 0;
  PresentIfDue();
}

void WebHost::SleepUntil(double deadlineMs) {
  for (;;) {
    Pump(true);
    PresentIfDue();
    const double now = PageNow();
    if (now >= deadlineMs) {
      return;
    }
    // Input wakes the wait early; the frame does not change while the program
    // sleeps, so only a present still due cuts the wait short.
    double wake = deadlineMs;
    if (graphics_ && FrameChanged()) {
      wake = std::min(wake, std::max(now, lastPresentMs_ + kRetraceMs));
    }
    WaitForPage(static_cast<int>(std::ceil(wake - now)), false);
  }
}

void WebHost::PresentIfDue() {
  if (graphics_ && !TheMachine().InHandler() && FrameChanged() && PageNow() - lastPresentMs_ >= kRetraceMs) {
    Present();
  }
}

void WebHost::Present() {
  if (!graphics_) {
    return;
  }
  if (TheMachine().Dac().Loads() != presentedDac_) {
    const std::array<uint8_t, 768> rgb = machine::DacToRgb(TheMachine().Dac().Registers());
    for (size_t i = 0; i < rgba_.size(); ++i) {
      rgba_[i] = 0xFF000000U | static_cast<uint32_t>(rgb[i * 3]) |
                 static_cast<uint32_t>(rgb[i * 3 + 1]) << 8U | static_cast<uint32_t>(rgb[i * 3 + 2]) << 16U;
    }
  }
  const std::span<const uint8_t> indices = TheMachine().Frame().Pixels();
  std::transform(indices.begin(), indices.end(), pixels_.begin(),
                 [this](uint8_t index) { return rgba_[index]; });
  PagePresent(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(pixels_.data()),
                                       pixels_.size() * sizeof(uint32_t)));
  presentedGeneration_ = TheMachine().Frame().Generation();
  presentedDac_ = TheMachine().Dac().Loads();
  lastPresentMs_ = PageNow();
}

// --- the ports ---

void WebHost::TextScreen() {
  graphics_ = false;
  colour_ = 7;
  PageShowGraphics(false);
  PageClearText();
}

void WebHost::Text(std::string_view cp866) {
  PageWriteText(codec::Cp866ToUtf8(cp866, codec::Controls::kAsIs), colour_);
}

ClockReading WebHost::ReadClock() {
  lastClockReadMs_ = PageNow();
  const ClockReading now = machine::DosClockFromMs(static_cast<uint64_t>(PageLocalMsSinceMidnight()));
  recording_.Clock(now);
  return now;
}

void WebHost::AwaitRetrace() {
  // The retrace keeps the 60 Hz pace of the program's own clock; the frame
  // shows with the display's next frame at or after it.
  const auto since = Nanoseconds(static_cast<int64_t>((PageNow() - originMs_) * 1e6));
  const double boundary = originMs_ + static_cast<double>(machine::NextRetrace(since).count()) / 1e6;
  SleepUntil(boundary);
  if (FrameChanged()) {
    WaitForPage(kIdleWaitMs, true);
    Pump(true);
    Present();
  }
}

bool WebHost::OpenDisplay() {
  graphics_ = true;
  PageShowGraphics(true);
  return true;
}

bool WebHost::OpenAudio(AudioFormat& format, AudioRender render) {
  static_cast<void>(render);  // the page's player renders the module itself
  const bool opened = PageAudioOpen(format.rate, format.channels);
  recording_.Audio(opened ? &format : nullptr);
  return opened;
}

}  // namespace

std::unique_ptr<Host> CreateWebHost(const HostSettings& settings) {
  return std::make_unique<WebHost>(settings);
}

}  // namespace dovrel::host::web
