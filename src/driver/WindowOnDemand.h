#pragma once
// The window host, opened when the magazine first needs it. Until then this
// host is the terminal alone: the console, the clock, an empty key buffer
// and the quit request, as the window host gives them before its window
// opens. Any other call (the mode set, in the start-up order; the frame, the
// mouse driver, the speaker, the audio output, a key read) first opens the
// window host with `open` and from then on goes to it. So a run that ends
// before the mode set (no data file, no XMS, /SOUND) never loads SDL2.
//
// The quit request: SIGINT and SIGTERM, where they have their default
// action, are held back and taken at this host's calls, as SDL takes them
// at its pumps. A quit makes a key wait (Escape); a second SIGINT then ends
// the process. At the hand-over the held signals are let go and a quit
// already taken is raised again, for the window host's own handling.

#include <csignal>
#include <functional>
#include <memory>
#include <optional>

#include "host/ConsoleWriter.h"
#include "host/Host.h"
#include "host/HostSettings.h"

namespace dovrel::driver {

class WindowOnDemand final : public host::Host {
 public:
  // `open` makes the window host; it may throw host::ProgramEnd when it
  // cannot (having said why).
  WindowOnDemand(const host::HostSettings& settings, std::function<std::unique_ptr<host::Host>()> open);
  ~WindowOnDemand() override;
  WindowOnDemand(const WindowOnDemand&) = delete;
  WindowOnDemand& operator=(const WindowOnDemand&) = delete;

  [[nodiscard]] bool WindowHostOpen() const { return inner_ != nullptr; }

  void SetTextMode() override;
  void SetForeground(uint8_t colour) override;
  void Write(std::string_view cp866) override;
  bool KeyWaiting() override;
  uint8_t ReadKey() override { return Open().ReadKey(); }
  host::ClockReading TimeOfDay() override;
  void Delay(uint32_t ms) override;
  bool SetMode(uint16_t mode) override { return Open().SetMode(mode); }
  host::FrameBuffer& Frame() override { return Open().Frame(); }
  void LoadDac(host::DacPalette palette) override { Open().LoadDac(palette); }
  void WaitRetrace() override { Open().WaitRetrace(); }
  bool MouseReset() override { return Open().MouseReset(); }
  void MouseShowPointer() override { Open().MouseShowPointer(); }
  void MouseHidePointer() override { Open().MouseHidePointer(); }
  host::MouseReading MouseRead() override { return Open().MouseRead(); }
  void MouseSetPosition(int16_t x, int16_t y) override { Open().MouseSetPosition(x, y); }
  void MouseSetXRange(int16_t min, int16_t max) override { Open().MouseSetXRange(min, max); }
  void MouseSetYRange(int16_t min, int16_t max) override { Open().MouseSetYRange(min, max); }
  void MouseSetEventHandler(host::MouseEventHandler handler) override;
  void Tone(uint32_t hz, uint32_t ms) override { Open().Tone(hz, ms); }
  bool AudioOpen(host::AudioFormat& format, host::AudioRender render) override;
  // Before the hand-over there is no output to close or hold off.
  void AudioClose() override;
  void AudioLock() override;
  void AudioUnlock() override;
  // The window host keeps a trace only when asked for one, and then it is
  // opened at once (the trace starts with the run).
  void TraceEvent(std::string_view event) override;
  void ScreenText(std::string_view cp866Lines) override;

 private:
  host::Host& Open();
  // Takes a held quit signal, if one came; waits up to `timeoutNs` for one.
  void TakeSignals(long timeoutNs);
  void Quit(int signal);
  void LetSignalsGo();

  std::function<std::unique_ptr<host::Host>()> open_;
  std::unique_ptr<host::Host> inner_;
  host::ConsoleWriter console_;
  std::optional<uint8_t> foreground_;
  sigset_t held_{};
  sigset_t savedMask_{};
  bool holding_ = false;
  int quitSignal_ = 0;
};

}  // namespace dovrel::driver
