#pragma once
// The words of an input script, once: the parser reads them, the recorder
// writes them and the trace names buttons by them, so a recording always
// parses and a trace line reads like the step that caused it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/machine/MouseDriver.h"

namespace dovrel::host::machine {

// The steps' first words.
inline constexpr std::string_view kMoveWord = "move";
inline constexpr std::string_view kDownWord = "down";
inline constexpr std::string_view kUpWord = "up";
inline constexpr std::string_view kClickWord = "click";
inline constexpr std::string_view kKeyWord = "key";
inline constexpr std::string_view kWaitWord = "wait";
inline constexpr std::string_view kSnapWord = "snap";

// A recording of a live session (the replay form) begins with this line and
// says, a line each, at which of the program's service points what came:
//   at N STEP                       a move, down, up or key (or a snap added by hand);
//                                   a click (a tap) is queued for the next wait
//   at N quit                       the quit request
//   at N clock HH:MM:SS.hh          the time of day reads so from call N on
//   at N audio RATE CHANNELS BITS   the output opened in this format
//   at N audio none                 no output could be opened
inline constexpr std::string_view kReplayHeader = "# dovrel replay";
inline constexpr std::string_view kAtWord = "at";
inline constexpr std::string_view kQuitWord = "quit";
inline constexpr std::string_view kClockWord = "clock";
inline constexpr std::string_view kAudioWord = "audio";
inline constexpr std::string_view kNoAudioWord = "none";

// "clock HH:MM:SS.hh"
std::string ClockWords(const ClockReading& clock);
// "audio RATE CHANNELS BITS", or "audio none".
std::string AudioWords(const AudioFormat* opened);

// left, right, middle.
std::string_view ButtonWord(MouseButton button);
// The button a lower-case word names.
std::optional<MouseButton> ButtonOfWord(std::string_view word);

// A key the script names: its character code, or 0 and a scan code for an
// extended key.
struct NamedKey {
  std::string_view name;
  uint8_t code;
  uint8_t scan;
};

// In the order a writer prefers them ("esc" before its alias "escape").
inline constexpr std::array<NamedKey, 26> kNamedKeys = {{
    {"esc", 27, 0},    {"enter", 13, 0}, {"space", 32, 0}, {"tab", 9, 0},    {"backspace", 8, 0},
    {"up", 0, 72},     {"down", 0, 80},  {"left", 0, 75},  {"right", 0, 77}, {"home", 0, 71},
    {"end", 0, 79},    {"pgup", 0, 73},  {"pgdn", 0, 81},  {"ins", 0, 82},   {"del", 0, 83},
    {"f1", 0, 59},     {"f2", 0, 60},    {"f3", 0, 61},    {"f4", 0, 62},    {"f5", 0, 63},
    {"f6", 0, 64},     {"f7", 0, 65},    {"f8", 0, 66},    {"f9", 0, 67},    {"f10", 0, 68},
    {"escape", 27, 0},
}};

inline constexpr std::string_view kKeyChoices =
    "esc, enter, space, tab, backspace, up, down, left, right, home, end, pgup, pgdn, ins, del, f1..f10, "
    "one character or a code 0xNN";

// The key a lower-case name names, if any.
const NamedKey* KeyOfName(std::string_view name);
// The name of an ordinary key's code (scan 0) or of an extended key's scan
// code (code 0), if the script has one.
const NamedKey* NameOfKey(uint8_t code, uint8_t scan);

}  // namespace dovrel::host::machine
