/*
 * Reads one script line, or a whole script, into steps. ParseScriptLine trims the line, lowers its
 * first word and picks the parser for that verb; ParseScript runs it line by line through
 * ForEachLine, which throws at the first error. Each verb's parser checks that its arguments are
 * there, then their values, and rebuilds the step's text from what it parsed, so that text is a
 * normal form and not the line as written. Nothing is kept between lines.
 */
#include "host/headless/ScriptParser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "codec/Cp866.h"
#include "codec/Escaped.h"
#include "host/headless/ScriptText.h"
#include "host/machine/ScriptWords.h"

namespace dovrel::host::headless {
namespace {

using machine::kKeyChoices;

// The number of UTF-8 characters in text (lead bytes counted).
size_t CharacterCount(std::string_view text) {
  // Continuation bytes have the form 10xxxxxx and are skipped by the mask: the two bytes D0 96
  // count as one character.
  return static_cast<size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
}

// Error and Step each fill one half of the result; only a blank line or a comment leaves both
// empty.
ParsedLine Error(std::string message) {
  return ParsedLine{std::nullopt, std::move(message)};
}

ParsedLine Step(ScriptStep step) {
  return ParsedLine{std::move(step), {}};
}

ParsedLine ParseMove(const std::vector<std::string_view>& words) {
  if (words.size() != 3) {
    return Error("move takes two numbers, X and Y");
  }
  ScriptStep step;
  step.kind = StepKind::kMove;
  // The type does the range check: 32768 does not fit an int16_t, so Number gives nullopt.
  const auto x = Number<int16_t>(words[1]);
  const auto y = Number<int16_t>(words[2]);
  if (!x) {
    return Error("X must be a whole number from -32768 to 32767, got '" + std::string(words[1]) + "'");
  }
  if (!y) {
    return Error("Y must be a whole number from -32768 to 32767, got '" + std::string(words[2]) + "'");
  }
  step.x = *x;
  step.y = *y;
  step.text = "move " + std::to_string(*x) + " " + std::to_string(*y);
  return Step(std::move(step));
}

ParsedLine ParseButton(StepKind kind, const std::string& verb, const std::vector<std::string_view>& words) {
  if (words.size() != 2) {
    return Error(verb + " takes one button: left, right or middle");
  }
  ScriptStep step;
  step.kind = kind;
  // The button is matched in lower case, but the error below quotes it as written.
  const std::string button = Lower(words[1]);
  const std::optional<MouseButton> named = machine::ButtonOfWord(button);
  if (!named) {
    return Error("unknown button '" + std::string(words[1]) + "' (left, right or middle)");
  }
  step.button = *named;
  step.text = verb + " " + button;
  return Step(std::move(step));
}

ParsedLine ParseKey(const std::vector<std::string_view>& words) {
  if (words.size() != 2) {
    return Error("key takes one key: " + std::string(kKeyChoices));
  }
  const std::string_view key = words[1];
  ScriptStep step;
  step.kind = StepKind::kKey;
  // A single character is tried first, so "5" is the code of that digit, and a letter keeps its
  // case. Counting characters, not bytes, lets a Cyrillic letter, two bytes in UTF-8, through
  // here.
  if (CharacterCount(key) == 1) {
    size_t bad = 0;
    const std::optional<std::string> code = codec::Utf8ToCp866(key, &bad);
    if (!code || code->size() != 1) {
      return Error("'" + std::string(key) + "' is not a character of code page 866");
    }
    step.keyCodes = {static_cast<uint8_t>((*code)[0])};
    step.text = "key " + std::string(key);
    return Step(std::move(step));
  }
  const std::string name = Lower(key);
  // A bare "0x" is too short for this branch and is looked up as a name below.
  if (name.size() > 2 && name[0] == '0' && name[1] == 'x') {
    const std::string_view digits = std::string_view(name).substr(2);
    unsigned value = 0;
    // from_chars takes no 0x prefix in base 16, so only the digits are passed. It stops without an
    // error at the first character that is no digit, so end is checked too: "0x1g" would otherwise
    // pass as 1. "0x1B" gives 27.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size() || value > 0xFF) {
      return Error("a key code is 0x00 to 0xFF, got '" + std::string(key) + "'");
    }
    step.keyCodes = {static_cast<uint8_t>(value)};
    char text[16];
    std::snprintf(text, sizeof text, "key 0x%02x", value);
    step.text = text;
    return Step(std::move(step));
  }
  if (const machine::NamedKey* named = machine::KeyOfName(name)) {
    // A named key whose code is 0 is an extended key: one press sends 0 and then the scan code.
    step.keyCodes =
        named->code != 0 ? std::vector<uint8_t>{named->code} : std::vector<uint8_t>{0, named->scan};
    step.text = "key " + name;
    return Step(std::move(step));
  }
  return Error("unknown key '" + std::string(key) + "' (" + std::string(kKeyChoices) + ")");
}

ParsedLine ParseWait(const std::vector<std::string_view>& words) {
  if (words.size() != 2) {
    return Error("wait takes one number of milliseconds");
  }
  // For an unsigned type from_chars accepts no minus sign, so -1 is an error and does not wrap to
  // a huge wait.
  const auto ms = Number<uint32_t>(words[1]);
  if (!ms) {
    return Error("wait takes a whole number of milliseconds from 0 to 4294967295, got '" +
                 std::string(words[1]) + "'");
  }
  ScriptStep step;
  step.kind = StepKind::kWait;
  step.ms = *ms;
  step.text = "wait " + std::to_string(*ms);
  return Step(std::move(step));
}

ParsedLine ParseSnap(std::string_view line, std::string_view verb) {
  // verb must be a view into line, as the pointer difference finds where the name starts. Taking
  // the rest of the line keeps blanks inside the name: "snap main menu" gives "main menu".
  const std::string_view name =
      Trim(line.substr(static_cast<size_t>(verb.data() - line.data()) + verb.size()));
  if (name.empty()) {
    return Error("snap takes a file name (without .png)");
  }
  if (name.find('\0') != std::string_view::npos) {
    return Error("a snap name cannot hold a NUL character");
  }
  ScriptStep step;
  step.kind = StepKind::kSnap;
  step.name = std::string(name);
  step.text = "snap " + step.name;
  return Step(std::move(step));
}

}  // namespace

ParsedLine ParseScriptLine(std::string_view line) {
  const std::string_view text = Trim(line);
  if (text.empty() || text.front() == '#') {
    return {};
  }
  const std::vector<std::string_view> words = Words(text);
  // Trim and Words share one idea of a blank, so text that is not empty has at least one word and
  // words[0] exists.
  const std::string verb = Lower(words[0]);
  if (verb == machine::kMoveWord) {
    return ParseMove(words);
  }
  if (verb == machine::kDownWord) {
    return ParseButton(StepKind::kDown, verb, words);
  }
  if (verb == machine::kUpWord) {
    return ParseButton(StepKind::kUp, verb, words);
  }
  if (verb == machine::kClickWord) {
    return ParseButton(StepKind::kClick, verb, words);
  }
  if (verb == machine::kKeyWord) {
    return ParseKey(words);
  }
  if (verb == machine::kWaitWord) {
    return ParseWait(words);
  }
  if (verb == machine::kSnapWord) {
    // This passes words[0], not the lowered verb: verb is a separate string, and ParseSnap needs a
    // view into text.
    return ParseSnap(text, words[0]);
  }
  return Error("unknown step '" + std::string(words[0]) + "' (move, down, up, click, key, wait or snap)");
}

std::vector<ScriptStep> ParseScript(std::string_view text, const std::string& source) {
  std::vector<ScriptStep> steps;
  ForEachLine(text, source, [&steps](std::string_view line) {
    ParsedLine parsed = ParseScriptLine(line);
    if (parsed.step) {
      steps.push_back(std::move(*parsed.step));
    }
    // Empty for a step, a comment or a blank line, and then reading goes on.
    return parsed.error;
  });
  return steps;
}

}  // namespace dovrel::host::headless
