#pragma once
// The DOS machine as a host holds it: frame buffer, DAC, mouse driver, key
// buffer, and the input steps that run when the magazine waits (WaitRule).
// A host forwards the program's calls here and adds only what it alone has:
// a clock to sleep on, events to queue, a presenter, audio.
//
// A poll is three calls: BeginPoll (true if it finds nothing new), then,
// after the host has let its idle time pass, RunInput, then the answer
// (ReadMouse, the key buffer, ReadKey) and EndPoll.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/machine/Dac.h"
#include "host/machine/DosTypes.h"
#include "host/machine/FrameBuffer.h"
#include "host/machine/KeyBuffer.h"
#include "host/machine/MouseDriver.h"
#include "host/machine/Step.h"
#include "host/machine/WaitRule.h"

namespace dovrel::host::machine {

class Machine {
 public:
  struct Hooks {
    // A line for the host's trace, if it keeps one.
    std::function<void(const std::string&)> trace;
    // A step began (the recorder writes it down).
    std::function<void(const Step&)> began;
    // A snap step: the host writes the frame out.
    std::function<void(const std::string& name)> snap;
  };

  // The one graphics mode there is: VESA 640 × 480 × 256.
  static constexpr uint16_t kVesaMode = 0x101;

  Machine();
  void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }
  // What the machine lacks (DOVREL_NO_VESA, DOVREL_NO_MOUSE).
  void Configure(bool hasVesa, bool hasMouse) {
    hasVesa_ = hasVesa;
    hasMouse_ = hasMouse;
  }
  [[nodiscard]] bool HasMouse() const { return hasMouse_; }

  FrameBuffer& Frame() { return frame_; }
  [[nodiscard]] const FrameBuffer& Frame() const { return frame_; }
  [[nodiscard]] const machine::Dac& Dac() const { return dac_; }
  MouseDriver& Mouse() { return mouse_; }
  [[nodiscard]] const MouseDriver& Mouse() const { return mouse_; }
  [[nodiscard]] const KeyBuffer& Keys() const { return keys_; }

  // --- the program's calls that are no polls ---
  // Delay, WaitRetrace, Tone: the program lets time pass.
  void ProgramTime() { rule_.Break(); }
  void LoadDac(DacPalette palette);
  // Whether a mode set to `mode` succeeds; then SetMode clears video memory
  // and the DAC, as a VESA mode set does.
  [[nodiscard]] bool ModeExists(uint16_t mode) const { return mode == kVesaMode && hasVesa_; }
  void SetMode();
  // Function 0: false if there is no mouse.
  bool ResetMouse();
  void ShowPointer();
  void HidePointer();

  // --- polls ---
  bool BeginPoll();
  // At a poll that found nothing new, once the host's idle time has
  // passed: a click's release, or the next step if the magazine waits.
  // `nowUs` is the host's clock (for waits). True if the input has ended
  // here (the queue is empty), for a host that quits then.
  bool RunInput(uint64_t nowUs);
  void EndPoll();
  // The program's function 3 inside a poll.
  MouseReading ReadMouse();
  // The program's key read inside a poll; a key must be waiting.
  uint8_t ReadKey();
  [[nodiscard]] bool InHandler() const { return mouse_.InHandler(); }

  // --- the program's calls, counted for a recording ---
  // Every host call the program makes is one service point (each pass of a
  // key read's own wait is one more); the count starts again at every mode
  // set, so the calls a terminal host takes before the window opens do not
  // count. A recording names the service point each event was applied at.
  uint64_t ServicePoint() { return ++calls_; }
  void RestartCalls() { calls_ = 0; }
  [[nodiscard]] uint64_t Calls() const { return calls_; }

  // --- input ---
  // Runs when the magazine waits, one step at each wait, in order.
  void Queue(Step step);
  // Runs a step now, whether the magazine waits or not (a replay's).
  void Apply(const Step& step) { Execute(step, 0); }
  [[nodiscard]] size_t StepsLeft() const { return steps_.size(); }
  // Where a running `wait` step ends on the host's clock, if one runs (a host
  // on virtual time may jump over a long one).
  [[nodiscard]] std::optional<uint64_t> WaitEndUs() const {
    return waiting_ ? std::optional<uint64_t>{waitEndUs_} : std::nullopt;
  }
  // From now on every key read gives Escape.
  void RequestQuit();

  // --- a live event source, fed at the start of a service point ---
  // True if the pointer or the button changed (the handler ran).
  bool MoveTo(FramePoint to);
  bool SetButton(MouseButton button, bool down);
  // The buffer a keyboard types into; KeysCame after it typed.
  KeyBuffer& KeyBufferForInput() { return keys_; }
  void KeysCame() { rule_.KeysCame(); }
  [[nodiscard]] bool Quitting() const { return keys_.Quitting(); }

 private:
  void Trace(const std::string& line) const;
  // The frame's generation without what the mouse handler drew: the
  // cursor following the hand, wherever a service point let it, is no
  // change of the program's own (WaitRule).
  [[nodiscard]] uint64_t ProgramGeneration() const { return frame_.Generation() - handlerDrawn_; }
  void Execute(const Step& step, uint64_t nowUs);

  Hooks hooks_;
  bool hasVesa_ = true;
  bool hasMouse_ = true;
  FrameBuffer frame_;
  machine::Dac dac_;
  MouseDriver mouse_;
  KeyBuffer keys_;
  WaitRule rule_;

  std::deque<Step> steps_;
  bool waiting_ = false;
  uint64_t waitEndUs_ = 0;
  // Whether the running step may begin at a poll that is no wait: the
  // release of a press the input loop has read.
  [[nodiscard]] bool ReleaseIsDue() const;

  uint64_t calls_ = 0;
  uint64_t handlerDrawn_ = 0;
  // The buttons whose press a read of the input loop has reported since
  // they went down.
  uint8_t pressesRead_ = 0;
  // A click's release, due once the input loop has read the press.
  bool clickUpPending_ = false;
  bool clickPressRead_ = false;
  uint32_t clickUnreadPolls_ = 0;
  MouseButton clickButton_ = MouseButton::kLeft;
};

}  // namespace dovrel::host::machine
