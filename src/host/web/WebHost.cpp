#include "host/web/WebHost.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "codec/Cp866.h"
#include "host/FrameBuffer.h"
#include "host/sdl/Clock.h"
#include "host/sdl/DacColour.h"
#include "host/sdl/Keyboard.h"
#include "host/sdl/MouseDriver.h"
#include "host/web/Page.h"

namespace dovrel::host::web {
namespace {

using Nanoseconds = std::chrono::nanoseconds;

// The longest a poll that finds nothing new sleeps before it looks again:
// one tick of the BIOS clock, the finest time the waiting program can read
// (input wakes it at once).
constexpr int kIdleWaitMs = 55;
constexpr double kRetraceMs = 1000.0 / 60.0;
// Drawing loops call the machine thousands of times a frame; the page's
// queue is looked at no more often than this.
constexpr double kPumpIntervalMs = 1.0;

// What a polling program could notice; equal stamps on two polls in a row
// mean the program is only waiting.
struct Activity {
  uint64_t inputEvents = 0;
  uint64_t frameGeneration = 0;
  uint64_t dacLoads = 0;
  uint64_t keyReads = 0;

  friend bool operator==(const Activity&, const Activity&) = default;
};

class WebHost final : public Host {
 public:
  explicit WebHost(const HostSettings& settings) : settings_(settings) {}
  ~WebHost() override { PageAudioClose(); }

  void SetTextMode() override;
  void SetForeground(uint8_t colour) override;
  void Write(std::string_view cp866) override;
  bool KeyWaiting() override;
  uint8_t ReadKey() override;
  ClockReading TimeOfDay() override;
  void Delay(uint32_t ms) override;
  bool SetMode(uint16_t mode) override;
  FrameBuffer& Frame() override { return frame_; }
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
  void AudioLock() override { Service(); }
  void AudioUnlock() override {}

 private:
  void Service();
  void Pump(bool force);
  void Handle(const PageEvent& event);
  void HandleKeyDown(const PageEvent& event);
  void CallHandler();
  void Poll(Activity& last);
  // Sleeps until `deadlineMs` on the page's clock, handling events and
  // presenting frames on the way.
  void SleepUntil(double deadlineMs);
  [[nodiscard]] Activity CurrentActivity() const {
    return Activity{inputEvents_, frame_.Generation(), dacLoads_, keyReads_};
  }
  [[nodiscard]] bool FrameChanged() const {
    return frame_.Generation() != presentedGeneration_ || dacLoads_ != presentedDac_;
  }
  void PresentIfDue();
  void Present();

  const HostSettings settings_;
  const double originMs_ = PageNow();
  uint8_t colour_ = 7;
  bool graphics_ = false;

  FrameBuffer frame_;
  std::array<uint8_t, 768> dac_{};
  std::array<uint32_t, 256> rgba_{};  // the DAC as canvas pixels (red in the lowest byte)
  std::vector<uint32_t> pixels_ = std::vector<uint32_t>(FrameBuffer::kSize);
  uint64_t dacLoads_ = 0;
  uint64_t presentedGeneration_ = 0;
  uint64_t presentedDac_ = 0;
  double lastPresentMs_ = 0;
  double lastPumpMs_ = 0;

  sdl::Keyboard keyboard_;
  sdl::MouseDriver mouse_;
  bool mousePresent_ = false;
  MouseEventHandler handler_;
  bool dispatching_ = false;  // the program's event handler runs: no events then

  uint64_t inputEvents_ = 0;
  uint64_t keyReads_ = 0;
  Activity lastMousePoll_{~uint64_t{0}};
  Activity lastKeyPoll_{~uint64_t{0}};
};

// --- service points ---

void WebHost::Service() {
  Pump(false);
  PresentIfDue();
}

void WebHost::Pump(bool force) {
  if (dispatching_) {
    return;
  }
  const double now = PageNow();
  if (!force && now - lastPumpMs_ < kPumpIntervalMs) {
    return;
  }
  lastPumpMs_ = now;
  for (PageEvent event = NextPageEvent(); event.kind != PageEventKind::kNone; event = NextPageEvent()) {
    Handle(event);
  }
}

void WebHost::Handle(const PageEvent& event) {
  switch (event.kind) {
    case PageEventKind::kPointer:
      if (!settings_.noMouse && mouse_.MoveTo(sdl::FramePoint{event.a, event.b})) {
        ++inputEvents_;
        CallHandler();
      }
      break;
    case PageEventKind::kButton: {
      const auto button = static_cast<sdl::MouseButton>(event.a);
      if (!settings_.noMouse && mouse_.SetButton(button, event.b != 0)) {
        ++inputEvents_;
        // The handler's event mask covers left and right only.
        if (button != sdl::MouseButton::kMiddle) {
          CallHandler();
        }
      }
      break;
    }
    case PageEventKind::kKeyDown:
      HandleKeyDown(event);
      break;
    case PageEventKind::kKeyUp:
      keyboard_.KeyUp();
      break;
    case PageEventKind::kText:
      if (!keyboard_.Text(event.text).empty()) {
        ++inputEvents_;
      }
      break;
    case PageEventKind::kQuit:
      keyboard_.RequestQuit();
      ++inputEvents_;
      break;
    case PageEventKind::kNone:
      break;
  }
}

void WebHost::HandleKeyDown(const PageEvent& event) {
  const sdl::KeyModifiers modifiers{(event.b & 1) != 0, (event.b & 2) != 0, (event.b & 4) != 0};
  const sdl::Keyboard::Press press = keyboard_.KeyDown(static_cast<sdl::PhysicalKey>(event.a), modifiers);
  const bool repeat = event.c != 0;
  switch (press.hotKey) {
    case sdl::HotKey::kFullscreen:
      if (!repeat) {
        PageToggleFullscreen();
      }
      break;
    case sdl::HotKey::kMute:
      if (!repeat) {
        PageNote(PageToggleMute());
      }
      break;
    case sdl::HotKey::kVolumeDown:
    case sdl::HotKey::kVolumeUp:
      PageNote(PageChangeVolume(press.hotKey == sdl::HotKey::kVolumeUp ? 1 : -1));
      break;
    case sdl::HotKey::kScreenshot:  // the browser saves pictures of a page itself
    case sdl::HotKey::kNone:
      break;
  }
  if (press.typed.count > 0) {
    ++inputEvents_;
  }
}

void WebHost::CallHandler() {
  if (!handler_ || !mousePresent_ || dispatching_) {
    return;
  }
  const MouseReading at = mouse_.Read();
  dispatching_ = true;
  try {
    handler_(at.x, at.y);
  } catch (...) {
    dispatching_ = false;
    throw;
  }
  dispatching_ = false;
}

void WebHost::Poll(Activity& last) {
  Service();
  if (CurrentActivity() == last && !keyboard_.Waiting() && !dispatching_) {
    // Nothing new: the program only waits, and so does the page.
    WaitForPage(kIdleWaitMs, FrameChanged());
    Pump(true);
    PresentIfDue();
  }
  last = CurrentActivity();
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
  if (graphics_ && !dispatching_ && FrameChanged() && PageNow() - lastPresentMs_ >= kRetraceMs) {
    Present();
  }
}

void WebHost::Present() {
  if (!graphics_) {
    return;
  }
  if (dacLoads_ != presentedDac_) {
    for (size_t i = 0; i < rgba_.size(); ++i) {
      rgba_[i] = 0xFF000000U | static_cast<uint32_t>(sdl::DacToIntensity(dac_[i * 3])) |
                 static_cast<uint32_t>(sdl::DacToIntensity(dac_[i * 3 + 1])) << 8U |
                 static_cast<uint32_t>(sdl::DacToIntensity(dac_[i * 3 + 2])) << 16U;
    }
  }
  const std::span<const uint8_t> indices = frame_.Pixels();
  std::transform(indices.begin(), indices.end(), pixels_.begin(),
                 [this](uint8_t index) { return rgba_[index]; });
  PagePresent(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(pixels_.data()),
                                       pixels_.size() * sizeof(uint32_t)));
  presentedGeneration_ = frame_.Generation();
  presentedDac_ = dacLoads_;
  lastPresentMs_ = PageNow();
}

// --- console ---

void WebHost::SetTextMode() {
  Service();
  graphics_ = false;
  colour_ = 7;
  PageShowGraphics(false);
  PageClearText();
}

void WebHost::SetForeground(uint8_t colour) {
  Service();
  colour_ = static_cast<uint8_t>(colour & 15U);
}

void WebHost::Write(std::string_view cp866) {
  Service();
  PageWriteText(codec::Cp866ToUtf8(cp866, codec::Controls::kAsIs), colour_);
}

// --- keyboard ---

bool WebHost::KeyWaiting() {
  Poll(lastKeyPoll_);
  return keyboard_.Waiting();
}

uint8_t WebHost::ReadKey() {
  Service();
  while (!keyboard_.Waiting() && !dispatching_) {
    WaitForPage(kIdleWaitMs, FrameChanged());
    Pump(true);
    PresentIfDue();
  }
  ++keyReads_;
  return keyboard_.Read();
}

// --- clock ---

ClockReading WebHost::TimeOfDay() {
  Service();
  return sdl::DosClockFromMs(static_cast<uint64_t>(PageLocalMsSinceMidnight()));
}

void WebHost::Delay(uint32_t ms) {
  Service();
  SleepUntil(PageNow() + ms);
}

// --- video ---

bool WebHost::SetMode(uint16_t mode) {
  Service();
  if (mode != 0x101 || settings_.noVesa) {
    return false;
  }
  graphics_ = true;
  PageShowGraphics(true);
  // A mode set clears video memory and the DAC.
  frame_.Clear();
  frame_.Touch();
  dac_.fill(0);
  ++dacLoads_;
  Present();
  return true;
}

void WebHost::LoadDac(DacPalette palette) {
  Service();
  std::copy(palette.begin(), palette.end(), dac_.begin());
  ++dacLoads_;
}

void WebHost::WaitRetrace() {
  Service();
  // The retrace keeps the 60 Hz pace of the program's own clock; the frame
  // shows with the display's next frame at or after it.
  const auto since = Nanoseconds(static_cast<int64_t>((PageNow() - originMs_) * 1e6));
  const double boundary = originMs_ + static_cast<double>(sdl::NextRetrace(since).count()) / 1e6;
  SleepUntil(boundary);
  if (FrameChanged()) {
    WaitForPage(kIdleWaitMs, true);
    Pump(true);
    Present();
  }
}

// --- mouse driver ---

bool WebHost::MouseReset() {
  Service();
  if (settings_.noMouse) {
    return false;
  }
  mouse_.Reset();
  handler_ = nullptr;
  mousePresent_ = true;
  return true;
}

void WebHost::MouseShowPointer() {
  Service();
  mouse_.ShowPointer();
}

void WebHost::MouseHidePointer() {
  Service();
  mouse_.HidePointer();
}

MouseReading WebHost::MouseRead() {
  Poll(lastMousePoll_);
  return mouse_.Poll();
}

void WebHost::MouseSetPosition(int16_t x, int16_t y) {
  Service();
  // A page cannot move the reader's pointer; the driver's position moves,
  // and the next movement takes it back to where the pointer is.
  mouse_.SetPosition(x, y);
}

void WebHost::MouseSetXRange(int16_t min, int16_t max) {
  Service();
  mouse_.SetXRange(min, max);
}

void WebHost::MouseSetYRange(int16_t min, int16_t max) {
  Service();
  mouse_.SetYRange(min, max);
}

void WebHost::MouseSetEventHandler(MouseEventHandler handler) {
  Service();
  handler_ = std::move(handler);
}

// --- speaker and audio ---

void WebHost::Tone(uint32_t hz, uint32_t ms) {
  static_cast<void>(hz);  // the page has no speaker; the tone's time passes
  Service();
  SleepUntil(PageNow() + ms);
}

bool WebHost::AudioOpen(AudioFormat& format, AudioRender render) {
  static_cast<void>(render);  // the page's player renders the module itself
  Service();
  return PageAudioOpen(format.rate, format.channels);
}

void WebHost::AudioClose() {
  Service();
  PageAudioClose();
}

}  // namespace

std::unique_ptr<Host> CreateWebHost(const HostSettings& settings) {
  return std::make_unique<WebHost>(settings);
}

}  // namespace dovrel::host::web
