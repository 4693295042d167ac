#pragma once
// The headless host's input script: one step a line, in the words of
// machine/ScriptWords.h.
//
//   move X Y                     pointer to (X, Y), clamped to the driver's ranges
//   down B | up B | click B      B = left | right | middle
//   key NAME | key CHAR | key 0xNN
//        NAME: esc enter space tab backspace up down left right
//              home end pgup pgdn ins del f1 .. f10
//        CHAR: one character (UTF-8, converted to code page 866)
//        0xNN: one raw key code
//   wait MS                      let MS milliseconds of virtual time pass
//   snap NAME                    NAME.png, NAME.idx, NAME.pal (rest of the line)
//   # comment, or a blank line
//
// Words are separated by spaces or tabs and may be in any letter case, except
// a key's CHAR, which is taken as written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/machine/Step.h"

namespace dovrel::host::headless {

using machine::MouseButton;
using machine::StepKind;
using ScriptStep = machine::Step;

// One parsed line: a step; neither a step nor an error for a blank line or a
// comment; or an error saying what is wrong with the line.
struct ParsedLine {
  std::optional<ScriptStep> step;
  std::string error;
};

ParsedLine ParseScriptLine(std::string_view line);

// Parses a whole script. Throws std::runtime_error for the first malformed
// line: "<source> line N: <what is wrong>: <the line>".
std::vector<ScriptStep> ParseScript(std::string_view text, const std::string& source);

}  // namespace dovrel::host::headless
