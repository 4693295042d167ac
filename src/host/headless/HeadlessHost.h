#pragma once
// The scripted machine: no window, no audio device, virtual time. Delays and
// retraces advance the virtual clock at once; input comes from a script, one
// step a line, executed when the program next polls and finds nothing new;
// the trace records every host event with its virtual time. When the script
// is done the host requests quit (a waiting Escape at every keyboard call);
// a program still running 60 s of virtual time later is stopped with exit
// code 99.
//
// Script steps:
//   move X Y | down B | up B | click B   (B = left|right|middle)
//   key esc|enter|space|up|down|left|right|f1..f10|CHAR|0xNN
//   wait MS | snap NAME | # comment

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/HostSettings.h"

namespace dovrel::host::headless {

class HeadlessHost final : public Host {
 public:
  // Script and trace come from settings.script / settings.trace (files);
  // tests may instead feed lines with AddScript and read TraceLines.
  explicit HeadlessHost(const HostSettings& settings);
  ~HeadlessHost() override;

  // Appends script steps (one a line). Throws std::runtime_error naming the
  // line on a malformed step.
  void AddScript(const std::string& text);
  // Every trace line so far, "MS EVENT".
  [[nodiscard]] const std::vector<std::string>& TraceLines() const;
  // Virtual milliseconds since the start of the day.
  [[nodiscard]] uint64_t VirtualMs() const;
  // The DAC as last loaded.
  [[nodiscard]] std::span<const uint8_t, 768> Dac() const;
  // Everything written to the console, as code page 866 bytes.
  [[nodiscard]] const std::string& ConsoleBytes() const;
  // Audio rendered so far (headless audio "opens" and is pulled on virtual time).
  [[nodiscard]] uint64_t AudioFramesRendered() const;

  // Host
  void SetTextMode() override;
  void SetForeground(uint8_t colour) override;
  void Write(std::string_view cp866) override;
  bool KeyWaiting() override;
  uint8_t ReadKey() override;
  ClockReading TimeOfDay() override;
  void Delay(uint32_t ms) override;
  bool SetMode(uint16_t mode) override;
  FrameBuffer& Frame() override;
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

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace dovrel::host::headless
