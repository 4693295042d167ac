#pragma once
// Two bases for hosts that stand in front of a program in tests:
//
// NullHost: every service does something harmless, so a test host overrides
// only what it observes. The console discards its text; no key is ever
// waiting, and a key read gives Escape (any loop that waits for one
// leaves); the clock stands at midnight and delays and retraces return at
// once; mode 0x101 is granted (any other refused) over a frame buffer of
// its own; the DAC is ignored; the mouse driver answers a reset (a mouse is
// there) with the pointer at (0, 0) and no buttons, and never calls its
// handler; the speaker is silent; no audio device opens.
//
// RelayHost: every call goes on to another host, so a test host in between
// overrides only the calls it records or changes.

#include <utility>

#include "host/Host.h"

namespace dovrel::host {

class NullHost : public Host {
 public:
  void SetTextMode() override {}
  void SetForeground(uint8_t /*colour*/) override {}
  void Write(std::string_view /*cp866*/) override {}
  bool KeyWaiting() override { return false; }
  uint8_t ReadKey() override { return 27; }
  ClockReading TimeOfDay() override { return {}; }
  void Delay(uint32_t /*ms*/) override {}
  bool SetMode(uint16_t mode) override { return mode == 0x101; }
  FrameBuffer& Frame() override { return frame_; }
  void LoadDac(DacPalette /*palette*/) override {}
  void WaitRetrace() override {}
  bool MouseReset() override { return true; }
  void MouseShowPointer() override {}
  void MouseHidePointer() override {}
  MouseReading MouseRead() override { return {}; }
  void MouseSetPosition(int16_t /*x*/, int16_t /*y*/) override {}
  void MouseSetXRange(int16_t /*min*/, int16_t /*max*/) override {}
  void MouseSetYRange(int16_t /*min*/, int16_t /*max*/) override {}
  void MouseSetEventHandler(MouseEventHandler /*handler*/) override {}
  void Tone(uint32_t /*hz*/, uint32_t /*ms*/) override {}
  bool AudioOpen(AudioFormat& /*format*/, AudioRender /*render*/) override { return false; }
  void AudioClose() override {}
  void AudioLock() override {}
  void AudioUnlock() override {}

 private:
  FrameBuffer frame_;
};

class RelayHost : public Host {
 public:
  explicit RelayHost(Host& inner) : inner_(inner) {}

  void SetTextMode() override { inner_.SetTextMode(); }
  void SetForeground(uint8_t colour) override { inner_.SetForeground(colour); }
  void Write(std::string_view cp866) override { inner_.Write(cp866); }
  bool KeyWaiting() override { return inner_.KeyWaiting(); }
  uint8_t ReadKey() override { return inner_.ReadKey(); }
  ClockReading TimeOfDay() override { return inner_.TimeOfDay(); }
  void Delay(uint32_t ms) override { inner_.Delay(ms); }
  bool SetMode(uint16_t mode) override { return inner_.SetMode(mode); }
  FrameBuffer& Frame() override { return inner_.Frame(); }
  void LoadDac(DacPalette palette) override { inner_.LoadDac(palette); }
  void WaitRetrace() override { inner_.WaitRetrace(); }
  bool MouseReset() override { return inner_.MouseReset(); }
  void MouseShowPointer() override { inner_.MouseShowPointer(); }
  void MouseHidePointer() override { inner_.MouseHidePointer(); }
  MouseReading MouseRead() override { return inner_.MouseRead(); }
  void MouseSetPosition(int16_t x, int16_t y) override { inner_.MouseSetPosition(x, y); }
  void MouseSetXRange(int16_t min, int16_t max) override { inner_.MouseSetXRange(min, max); }
  void MouseSetYRange(int16_t min, int16_t max) override { inner_.MouseSetYRange(min, max); }
  void MouseSetEventHandler(MouseEventHandler handler) override {
    inner_.MouseSetEventHandler(std::move(handler));
  }
  void Tone(uint32_t hz, uint32_t ms) override { inner_.Tone(hz, ms); }
  bool AudioOpen(AudioFormat& format, AudioRender render) override {
    return inner_.AudioOpen(format, std::move(render));
  }
  void AudioClose() override { inner_.AudioClose(); }
  void AudioLock() override { inner_.AudioLock(); }
  void AudioUnlock() override { inner_.AudioUnlock(); }
  void TraceEvent(std::string_view event) override { inner_.TraceEvent(event); }

 protected:
  [[nodiscard]] Host& Inner() { return inner_; }

 private:
  Host& inner_;
};

}  // namespace dovrel::host
