#pragma once
// One input step: what a script line says, or what a window's event became.
// Every host's input goes through these, so a recording is a script.

#include <cstdint>
#include <string>
#include <vector>

#include "host/machine/MouseDriver.h"

namespace dovrel::host::machine {

// kQuit is no script word: a window closed or an interrupt, queued like any
// input; the end of a script asks the same of the program.
enum class StepKind : uint8_t { kMove, kDown, kUp, kClick, kKey, kWait, kSnap, kQuit };

struct Step {
  StepKind kind = StepKind::kWait;
  int16_t x = 0;  // move
  int16_t y = 0;
  MouseButton button = MouseButton::kLeft;  // down, up, click
  std::vector<uint8_t> keyCodes;            // key: one code, or 0 and a scan code
  uint32_t ms = 0;                          // wait
  std::string name;                         // snap
  std::string text;                         // the step in its canonical form (trace, recording)
};

}  // namespace dovrel::host::machine
