#pragma once
// The machine the magazine runs on: everything the DOS program got from the
// BIOS, DOS, VESA, the VGA and the mouse driver. Only implementations of this
// interface talk to SDL or the operating system.
//
// Service points: every call pumps the host's events first. Mouse events
// reach the registered handler there, synchronously, on the calling thread,
// never in the middle of a drawing operation. Only the audio render call-back
// runs on another thread.

#include <cstdint>
#include <string_view>

#include "host/machine/DosTypes.h"
#include "host/machine/FrameBuffer.h"

namespace dovrel::host {

// The machine's own terms, which every host and the program above speak.
using machine::AudioFormat;
using machine::AudioRender;
using machine::ClockReading;
using machine::DacPalette;
using machine::FrameBuffer;
using machine::MouseEventHandler;
using machine::MouseReading;

class Host {
 public:
  virtual ~Host() = default;
  Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // --- console (text mode 3) ---
  // Clears the text screen and homes the cursor (BIOS mode 03h).
  virtual void SetTextMode() = 0;
  // Changes the foreground of the current attribute (0..15).
  virtual void SetForeground(uint8_t colour) = 0;
  // Writes code page 866 bytes at the cursor; "\r\n" is a line end.
  virtual void Write(std::string_view cp866) = 0;

  // --- keyboard (BIOS buffer) ---
  // True if a key code is waiting. Never consumes.
  virtual bool KeyWaiting() = 0;
  // Reads one key code, waiting for one if none is there; an extended key
  // reads as 0, then its scan code.
  virtual uint8_t ReadKey() = 0;

  // --- clock ---
  virtual ClockReading TimeOfDay() = 0;
  // Waits ms milliseconds.
  virtual void Delay(uint32_t ms) = 0;

  // --- video ---
  // Sets VESA mode 0x101 (640 × 480 × 256); false if refused. Any other mode
  // number is refused.
  virtual bool SetMode(uint16_t mode) = 0;
  // The flat frame buffer, valid for the host's lifetime.
  virtual FrameBuffer& Frame() = 0;
  // Loads all 256 DAC registers.
  virtual void LoadDac(DacPalette palette) = 0;
  // Returns at the next 1/60 s boundary of the virtual retrace.
  virtual void WaitRetrace() = 0;

  // --- mouse driver (int 33h) ---
  // Resets the driver (also removes the event handler); false if there is no
  // mouse. The driver's own pointer is hidden after a reset.
  virtual bool MouseReset() = 0;
  virtual void MouseShowPointer() = 0;
  virtual void MouseHidePointer() = 0;
  virtual MouseReading MouseRead() = 0;
  // Moves the pointer (clamped to the ranges); delivers no event.
  virtual void MouseSetPosition(int16_t x, int16_t y) = 0;
  virtual void MouseSetXRange(int16_t min, int16_t max) = 0;
  virtual void MouseSetYRange(int16_t min, int16_t max) = 0;
  // Registers the event handler; an empty function removes it.
  virtual void MouseSetEventHandler(MouseEventHandler handler) = 0;

  // --- PC speaker ---
  virtual void Tone(uint32_t hz, uint32_t ms) = 0;

  // --- audio output (the sound card) ---
  // Opens the output; false if no device could be opened. The render
  // call-back runs until AudioClose. The format actually obtained is
  // written back.
  virtual bool AudioOpen(AudioFormat& format, AudioRender render) = 0;
  virtual void AudioClose() = 0;
  // Holds the render call-back off while the main thread touches what it
  // renders from.
  virtual void AudioLock() = 0;
  virtual void AudioUnlock() = 0;

  // --- trace ---
  // Records an event of the program's own (how the music was set up, say)
  // in the host's trace, if it keeps one.
  virtual void TraceEvent(std::string_view event) { static_cast<void>(event); }

  // --- screen text ---
  // The text a reader sees on the screen now (a page of the linked text, a
  // contents list, a gallery page): code page 866 lines ended by '\n'; empty
  // when the screen shows no text. For hosts that read the screen aloud.
  virtual void ScreenText(std::string_view cp866Lines) { static_cast<void>(cp866Lines); }
};

// Scoped AudioLock/AudioUnlock.
class AudioGuard {
 public:
  explicit AudioGuard(Host& host) : host_(host) { host_.AudioLock(); }
  ~AudioGuard() { host_.AudioUnlock(); }
  AudioGuard(const AudioGuard&) = delete;
  AudioGuard& operator=(const AudioGuard&) = delete;

 private:
  Host& host_;
};

}  // namespace dovrel::host
