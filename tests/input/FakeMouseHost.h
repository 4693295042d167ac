#pragma once
// A host that is only a frame buffer and a mouse driver, for the cursor's
// own tests: the pointer position is set directly, and a test may hook the
// driver calls (the service points of the real hosts) to deliver events
// there, the way a host pumps its events.

#include <cstdint>
#include <functional>
#include <utility>

#include "host/Host.h"

namespace dovrel::input::testing {

class FakeMouseHost final : public host::Host {
 public:
  host::MouseReading pointer;  // what MouseRead reports
  bool mousePresent = true;
  int resets = 0;
  int shows = 0;
  int hides = 0;
  // Runs at every mouse-driver call before it takes effect.
  std::function<void()> servicePoint;

  // Moves the pointer and delivers the movement event, as a driver does.
  void Move(int16_t x, int16_t y) {
    pointer.x = x;
    pointer.y = y;
    if (handler_) {
      handler_(x, y);
    }
  }
  [[nodiscard]] bool HasHandler() const { return static_cast<bool>(handler_); }

  void SetTextMode() override {}
  void SetForeground(uint8_t /*colour*/) override {}
  void Write(std::string_view /*cp866*/) override {}
  bool KeyWaiting() override { return false; }
  uint8_t ReadKey() override { return 0; }
  host::ClockReading TimeOfDay() override { return {}; }
  void Delay(uint32_t /*ms*/) override {}
  bool SetMode(uint16_t mode) override { return mode == 0x101; }
  host::FrameBuffer& Frame() override { return frame_; }
  void LoadDac(host::DacPalette /*palette*/) override {}
  void WaitRetrace() override {}
  bool MouseReset() override {
    Service();
    ++resets;
    handler_ = {};
    return mousePresent;
  }
  void MouseShowPointer() override {
    Service();
    ++shows;
  }
  void MouseHidePointer() override {
    Service();
    ++hides;
  }
  host::MouseReading MouseRead() override {
    Service();
    return pointer;
  }
  void MouseSetPosition(int16_t x, int16_t y) override {
    pointer.x = x;
    pointer.y = y;
  }
  void MouseSetXRange(int16_t /*min*/, int16_t /*max*/) override {}
  void MouseSetYRange(int16_t /*min*/, int16_t /*max*/) override {}
  void MouseSetEventHandler(host::MouseEventHandler handler) override { handler_ = std::move(handler); }
  void Tone(uint32_t /*hz*/, uint32_t /*ms*/) override {}
  bool AudioOpen(host::AudioFormat& /*format*/, host::AudioRender /*render*/) override { return false; }
  void AudioClose() override {}
  void AudioLock() override {}
  void AudioUnlock() override {}

 private:
  void Service() {
    if (servicePoint) {
      servicePoint();
    }
  }

  host::FrameBuffer frame_;
  host::MouseEventHandler handler_;
};

}  // namespace dovrel::input::testing
