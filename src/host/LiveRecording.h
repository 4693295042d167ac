#pragma once
// A live host's DOVREL_RECORD in the replay form (machine/ScriptWords.h):
// each event the host takes, named by the service point it was taken at
// (the last one outside the mouse handler, where no events are taken), the
// time of day whenever a reading differs from the last, and the sound
// card's answer. Empty (writing nothing) without a path.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/Host.h"
#include "host/Recorder.h"
#include "host/machine/MouseDriver.h"

namespace dovrel::host {

class LiveRecording {
 public:
  explicit LiveRecording(const std::string& path);

  // A service point began: `call`, the machine's count; `inHandler`, whether
  // the mouse handler runs (its calls take no events).
  void ServicePoint(uint64_t call, bool inHandler) {
    if (!inHandler) {
      point_ = call;
    }
  }

  void Moved(MouseReading at);
  void Button(machine::MouseButton button, bool down);
  void Keys(std::string_view codes);
  void Quit();
  // A step queued for the magazine's next wait (a tap's click), in its words.
  void Step(std::string_view words) { At(words); }
  void Clock(const ClockReading& reading);
  // The output opened in `opened`, or none (null).
  void Audio(const AudioFormat* opened);

 private:
  void At(std::string_view what);

  std::unique_ptr<Recorder> recorder_;
  uint64_t point_ = 0;
  std::optional<ClockReading> clock_;
};

}  // namespace dovrel::host
