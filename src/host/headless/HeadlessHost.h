#pragma once
// The scripted machine: the shared DOS machine (host/machine) on virtual
// time. Delays and retraces advance the virtual clock at once; input comes
// from a script, one step a line, executed when the magazine waits for input
// (machine/WaitRule.h defines it); the trace records every host event with
// its virtual time. When the script is done the host requests quit (a
// waiting Escape at every keyboard call); a program still running 60 s of
// virtual time later is stopped with exit code 99.
//
// Script steps:
//   move X Y | down B | up B | click B   (B = left|right|middle)
//   key esc|enter|space|up|down|left|right|f1..f10|CHAR|0xNN
//   wait MS | snap NAME | # comment
// (ScriptParser.h has the full grammar.)
//
// Polls are MouseRead, KeyWaiting and ReadKey. A poll that finds nothing
// new advances virtual time by 1 ms; at one where the magazine waits, the
// next step runs, unless a wait is still running. A click's release (and
// an up step right after its down) comes at the first poll that finds
// nothing new after a read of the input loop has reported the press.
//
// A script whose first line is "# dovrel replay" is a live session's
// recording (ReplayParser.h): each line is given to the program at the
// service point it names, outside the mouse handler, and the time of day
// and the sound card's answer are the recorded ones, so the replay shows
// the live session's frames. Its end is the quit request, as a script's is.
//
// Trace lines, "MS EVENT" (MS = whole virtual milliseconds):
//   mode 0x101 | mode 0xNNN refused | textmode | colour N
//   retrace | dac xxxxxxxx | delay N | tone HZ MS
//   key N                       a ReadKey returned code N
//   step TEXT                   a script step began (canonical form, e.g. "step move 10 20")
//   click up B                  the release half of a click step
//   mouse event X Y BUTTONS     the event handler was called
//   mouse reset | mouse reset none | mouse show | mouse hide
//   mouse setpos X Y | mouse xrange MIN MAX | mouse yrange MIN MAX
//   mouse handler on | mouse handler off
//   audio open RATE CHANNELS BITS | audio none | audio close
//   quit                        the quit request began
//   note TEXT                   an event of the program's (TraceEvent)
//   stop 99                     the host stopped the program

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/HostSettings.h"
#include "host/MachineHost.h"
#include "host/machine/Step.h"

namespace dovrel::host::headless {

class HeadlessHost final : public MachineHost {
 public:
  // Script and trace come from settings.script / settings.trace (files);
  // tests may instead feed lines with AddScript and read TraceLines.
  explicit HeadlessHost(const HostSettings& settings);
  // Where the console goes besides ConsoleBytes: `out` (nullptr: nowhere, for
  // in-process tests), with ANSI sequences when `terminal`. The one-argument
  // constructor uses standard output, a terminal if isatty(1).
  struct ConsoleSink {
    std::FILE* out = nullptr;
    bool terminal = false;
  };
  HeadlessHost(const HostSettings& settings, ConsoleSink console);
  ~HeadlessHost() override;

  // Appends script steps (one a line). Throws std::runtime_error naming the
  // line on a malformed step.
  void AddScript(const std::string& text);
  // Every trace line so far, "MS EVENT".
  [[nodiscard]] const std::vector<std::string>& TraceLines() const;
  // Whether TraceLines keeps the lines (the default, for in-process tests).
  // A long run keeps none, so that memory does not grow with the trace; the
  // trace file, if any, still gets every line.
  void KeepTraceLines(bool keep);
  // Virtual milliseconds since the start of the day.
  [[nodiscard]] uint64_t VirtualMs() const;
  // The DAC as last loaded.
  [[nodiscard]] std::span<const uint8_t, 768> Dac() const;
  // Everything written to the console, as code page 866 bytes.
  [[nodiscard]] const std::string& ConsoleBytes() const;
  // Audio rendered so far (headless audio "opens" and is pulled on virtual time).
  [[nodiscard]] uint64_t AudioFramesRendered() const;
  // Whether any rendered sample was not silence.
  [[nodiscard]] bool AudioHeardSound() const;
  // Whether the quit request has begun.
  [[nodiscard]] bool QuitRequested() const;
  // Script steps not yet begun.
  [[nodiscard]] size_t StepsLeft() const;
  // The driver's pointer and buttons, without polling.
  [[nodiscard]] MouseReading PeekMouse() const;
  [[nodiscard]] bool HasMouseHandler() const;
  // Stops the program (ProgramEnd 99, with a message) once virtual time
  // passes `ms` milliseconds after the start, whatever the script; bounds a
  // test against a program that stops polling.
  void SetVirtualTimeLimit(uint64_t ms);
  // Called as each script step begins, with the virtual milliseconds since
  // the host began (to record a headless run).
  void ObserveSteps(std::function<void(uint64_t ms, const machine::Step& step)> observer);

  // The last screen text the program handed over (code page 866), kept for
  // tests: what a screen reader would be reading now.
  void ScreenText(std::string_view cp866Lines) override { screenText_ = cp866Lines; }
  [[nodiscard]] const std::string& LastScreenText() const { return screenText_; }

 private:
  // The ports (MachineHost).
  void Service() override;
  [[nodiscard]] bool Tracing() const override { return true; }
  void Trace(std::string_view event) override;
  Polls& TheirPolls() override;
  void TextScreen() override;
  void TextColour(uint8_t colour) override;
  void Text(std::string_view cp866) override;
  ClockReading ReadClock() override;
  void PassTime(uint32_t ms) override;
  void SoundTone(uint32_t hz, uint32_t ms) override;
  void AwaitRetrace() override;
  bool OpenDisplay() override { return true; }
  bool OpenAudio(AudioFormat& format, AudioRender render) override;
  void CloseAudio() override;
  void LockAudio() override;
  void UnlockAudio() override;

  struct State;
  std::unique_ptr<State> state_;
  std::string screenText_;
};

}  // namespace dovrel::host::headless
