#pragma once
// The Host calls, implemented once over the shared DOS machine
// (host/machine). Every call is a service point (the host's Service), writes
// its trace line in the one vocabulary (TraceFile's forms, README "Headless
// scripts") and goes to the machine; what a host adds are only its ports:
// events in (Service), the text screen, a frame presented, time passed
// (slept, or jumped over on virtual time), the display opened and the
// pointer warped, the clock, audio, and its polls (LivePolls for a live
// host, the headless host's virtual-time polls).

#include <cstdint>
#include <string>
#include <string_view>

#include "host/Host.h"
#include "host/machine/Machine.h"

namespace dovrel::host {

// How a host answers the program's three polls.
class Polls {
 public:
  virtual ~Polls() = default;
  virtual MouseReading MouseRead() = 0;
  virtual bool KeyWaiting() = 0;
  virtual uint8_t ReadKey() = 0;
};

class MachineHost : public Host {
 public:
  // --- console ---
  void SetTextMode() final;
  void SetForeground(uint8_t colour) final;
  void Write(std::string_view cp866) final;
  // --- keyboard ---
  bool KeyWaiting() final { return TheirPolls().KeyWaiting(); }
  uint8_t ReadKey() final;
  // --- clock ---
  ClockReading TimeOfDay() final;
  void Delay(uint32_t ms) final;
  // --- video ---
  bool SetMode(uint16_t mode) final;
  FrameBuffer& Frame() final { return machine_.Frame(); }
  void LoadDac(DacPalette palette) final;
  void WaitRetrace() final;
  // --- mouse driver ---
  bool MouseReset() final;
  void MouseShowPointer() final;
  void MouseHidePointer() final;
  MouseReading MouseRead() final { return TheirPolls().MouseRead(); }
  void MouseSetPosition(int16_t x, int16_t y) final;
  void MouseSetXRange(int16_t min, int16_t max) final;
  void MouseSetYRange(int16_t min, int16_t max) final;
  void MouseSetEventHandler(MouseEventHandler handler) final;
  // --- speaker and audio ---
  void Tone(uint32_t hz, uint32_t ms) final;
  bool AudioOpen(AudioFormat& format, AudioRender render) final;
  void AudioClose() final;
  void AudioLock() final;
  void AudioUnlock() final { UnlockAudio(); }
  // --- trace ---
  void TraceEvent(std::string_view event) final;

 protected:
  machine::Machine& TheMachine() { return machine_; }
  [[nodiscard]] const machine::Machine& TheMachine() const { return machine_; }

  // --- the host's ports ---
  // A service point: the host's events so far (its presents, if due).
  virtual void Service() = 0;
  // Whether the host keeps a trace; then Trace takes each line's event.
  [[nodiscard]] virtual bool Tracing() const = 0;
  virtual void Trace(std::string_view event) = 0;
  virtual Polls& TheirPolls() = 0;
  // The text screen (mode 3): cleared, a colour, text.
  virtual void TextScreen() = 0;
  virtual void TextColour(uint8_t colour) = 0;
  virtual void Text(std::string_view cp866) = 0;
  virtual ClockReading ReadClock() = 0;
  // The program lets `ms` pass (a delay; a tone while it sounds).
  virtual void PassTime(uint32_t ms) = 0;
  virtual void SoundTone(uint32_t hz, uint32_t ms) = 0;
  // Until the next retrace, the frame shown there.
  virtual void AwaitRetrace() = 0;
  // The graphics display for the mode set; false (having said why) if none.
  virtual bool OpenDisplay() = 0;
  // The new mode's frame, shown at once.
  virtual void PresentNow() {}
  // The driver's pointer was put at `at` (SetPosition): the host's own
  // pointer follows, if it has one to move.
  virtual void WarpPointer(MouseReading at) { static_cast<void>(at); }
  virtual bool OpenAudio(AudioFormat& format, AudioRender render) = 0;
  virtual void CloseAudio() = 0;
  virtual void LockAudio() {}
  virtual void UnlockAudio() {}

 private:
  void TraceIf(const std::string& event) {
    if (Tracing()) {
      Trace(event);
    }
  }

  machine::Machine machine_;
};

}  // namespace dovrel::host
