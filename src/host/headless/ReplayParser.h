#pragma once
// The replay form of a script: a live session as the window recorded it
// (machine/ScriptWords.h has the lines). Each line names the service point
// its input was applied at, so the headless host gives it to the program at
// that same call, and the clock readings and the audio output the program
// met come back as they were.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/Host.h"
#include "host/machine/Step.h"

namespace dovrel::host::headless {

struct ReplayEntry {
  enum class Kind : uint8_t { kStep, kClock, kAudio };
  uint64_t at = 0;  // the service point, counted from the last mode set
  Kind kind = Kind::kStep;
  machine::Step step;                // kStep (kQuit for the quit request)
  ClockReading clock;                // kClock
  std::optional<AudioFormat> audio;  // kAudio: nullopt when none opened
};

// Whether a script's text is in the replay form (its first line says so).
bool IsReplay(std::string_view text);

// Parses a replay. Throws std::runtime_error for the first malformed line:
// "<source> line N: <what is wrong>: <the line>". The service points never
// go back.
std::vector<ReplayEntry> ParseReplay(std::string_view text, const std::string& source);

}  // namespace dovrel::host::headless
