#pragma once
// Two bases for hosts that stand in front of a program in tests:
//
// NullHost: the shared machine (MachineHost) with nothing attached, so every
// service does something harmless; a test host observes through the ports
// it overrides (OpenAudio, TextColour, ...). The console discards its text.
// No event source: no key ever comes (a key read gives Escape, so a loop
// that waits for one leaves), and the pointer stays where the driver puts
// it (reset: the centre), the handler never called. No clock: the time of
// day stands at midnight, delays, retraces and tones return at once. Mode
// 0x101 is granted over the machine's frame buffer, the DAC keeps what is
// loaded; no audio device opens; no trace.
//
// RelayHost: every call goes on to another host, so a test host in between
// overrides only the calls it records or changes. NullRelayHost is one in
// front of its own NullHost, for a test host that must see a call itself.

#include <cstdint>
#include <string_view>
#include <utility>

#include "host/Host.h"
#include "host/MachineHost.h"
#include "host/machine/KeyBuffer.h"
#include "host/machine/Machine.h"

namespace dovrel::host {

class NullHost : public MachineHost {
 public:
  NullHost() : polls_(TheMachine()) {}

 protected:
  // --- the ports, all harmless ---
  void Service() override {}
  [[nodiscard]] bool Tracing() const override { return false; }
  void Trace(std::string_view /*event*/) override {}
  Polls& TheirPolls() override { return polls_; }
  void TextScreen() override {}
  void TextColour(uint8_t /*colour*/) override {}
  void Text(std::string_view /*cp866*/) override {}
  ClockReading ReadClock() override { return {}; }
  void PassTime(uint32_t /*ms*/) override {}
  void SoundTone(uint32_t /*hz*/, uint32_t /*ms*/) override {}
  void AwaitRetrace() override {}
  bool OpenDisplay() override { return true; }
  bool OpenAudio(AudioFormat& /*format*/, AudioRender /*render*/) override { return false; }
  void CloseAudio() override {}

 private:
  // No events: the driver's pointer as it stands, the key buffer as it is,
  // Escape for every read.
  class NullPolls final : public Polls {
   public:
    explicit NullPolls(machine::Machine& machine) : machine_(machine) {}
    MouseReading MouseRead() override { return machine_.Mouse().Poll(); }
    bool KeyWaiting() override { return machine_.Keys().Waiting(); }
    uint8_t ReadKey() override { return machine::KeyBuffer::kEscape; }

   private:
    machine::Machine& machine_;
  };

  NullPolls polls_;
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
  void ScreenText(std::string_view cp866Lines) override { inner_.ScreenText(cp866Lines); }

 protected:
  [[nodiscard]] Host& Inner() { return inner_; }

 private:
  Host& inner_;
};

// The NullHost a NullRelayHost relays to, held ahead of the relay so that it
// is made first.
struct HeldNullHost {
  NullHost null;
};

class NullRelayHost : private HeldNullHost, public RelayHost {
 public:
  NullRelayHost() : RelayHost(null) {}
};

}  // namespace dovrel::host
