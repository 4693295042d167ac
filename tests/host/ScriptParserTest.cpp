/*
 * Checks the parser that turns script text into input steps for the headless host. ParseScriptLine
 * takes one line and answers through its result: a step, an error text, or neither for a blank
 * line or a comment. ParseScript takes a whole script and throws std::runtime_error at a bad line,
 * adding the source name and line number to the message. Tables of accepted and rejected lines
 * drive the first form, and the last test covers the second.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "host/headless/ScriptParser.h"

namespace dovrel::host::headless {
namespace {

// A line and what it must parse to. canonical is the normalised text kept in the step: single
// spaces, lower-case words and two-digit hex, but a letter key keeps its case, since "key a" is 97
// and "key A" is 65.
struct GoodLine {
  std::string line;
  std::string canonical;
  std::vector<uint8_t> keyCodes;  // for key steps
};

TEST(ScriptParser, ParsesEveryStepForm) {
  // Arrow and function keys give two bytes, a 0 and then the scan code, as in {0, 72} for up.
  // Cyrillic letters become their code page 866 byte. A lone digit is the character, so "key 1" is
  // 49, and a raw code needs the 0x prefix.
  const GoodLine lines[] = {
      {"move 10 20", "move 10 20", {}},
      {"  MOVE\t-5   7 \r", "move -5 7", {}},
      {"down left", "down left", {}},
      {"up Right", "up right", {}},
      {"click middle", "click middle", {}},
      {"key esc", "key esc", {27}},
      {"key ENTER", "key enter", {13}},
      {"key space", "key space", {32}},
      {"key up", "key up", {0, 72}},
      {"key down", "key down", {0, 80}},
      {"key left", "key left", {0, 75}},
      {"key right", "key right", {0, 77}},
      {"key f1", "key f1", {0, 59}},
      {"key F10", "key f10", {0, 68}},
      {"key a", "key a", {97}},
      {"key A", "key A", {65}},
      {"key 1", "key 1", {49}},
      {"key #", "key #", {35}},
      {"key я", "key я", {0xEF}},
      {"key Ё", "key Ё", {0xF0}},
      {"key 0x1B", "key 0x1b", {27}},
      {"key 0x0", "key 0x00", {0}},
      {"key 0xff", "key 0xff", {255}},
      {"wait 0", "wait 0", {}},
      {"wait 250", "wait 250", {}},
      {"snap out/first shot ", "snap out/first shot", {}},
  };
  for (const GoodLine& good : lines) {
    const ParsedLine parsed = ParseScriptLine(good.line);
    // Both assertions stop the test before the optional step is dereferenced below.
    ASSERT_EQ(parsed.error, "") << good.line;
    ASSERT_TRUE(parsed.step.has_value()) << good.line;
    EXPECT_EQ(parsed.step->text, good.canonical) << good.line;
    if (parsed.step->kind == StepKind::kKey) {
      EXPECT_EQ(parsed.step->keyCodes, good.keyCodes) << good.line;
    }
  }
  // The table compares just the text and key codes, so the parsed numbers, button and name are
  // checked here.
  const ParsedLine move = ParseScriptLine("move -5 7");
  EXPECT_EQ(move.step->x, -5);
  EXPECT_EQ(move.step->y, 7);
  EXPECT_EQ(ParseScriptLine("click right").step->button, MouseButton::kRight);
  EXPECT_EQ(ParseScriptLine("wait 250").step->ms, 250U);
  // The rest of the line is one name, so a space inside it survives.
  EXPECT_EQ(ParseScriptLine("snap a b").step->name, "a b");
}

TEST(ScriptParser, BlankLinesAndCommentsAreNoSteps) {
  for (const char* line : {"", "   ", "\t\r", "# a comment", "   # move 1 2"}) {
    const ParsedLine parsed = ParseScriptLine(line);
    EXPECT_FALSE(parsed.step.has_value()) << "'" << line << "'";
    EXPECT_EQ(parsed.error, "") << "'" << line << "'";
  }
}

struct BadLine {
  std::string line;
  std::string says;  // part of the message
};

TEST(ScriptParser, MalformedLinesSayWhatIsWrong) {
  // Some of these sit just past a limit: 0x100 is one more than a byte holds, and 4294967296 is
  // 2^32, one more than 32 unsigned bits hold.
  const BadLine lines[] = {
      {"mvoe 1 2", "unknown step 'mvoe'"},
      {"move 1", "move takes two numbers"},
      {"move 1 2 3", "move takes two numbers"},
      {"move a 2", "X must be a whole number"},
      {"move 1 40000", "Y must be a whole number"},
      {"move 1.5 2", "X must be"},
      {"down", "down takes one button"},
      {"click left right", "click takes one button"},
      {"up lft", "unknown button 'lft'"},
      {"key", "key takes one key"},
      {"key a b", "key takes one key"},
      {"key escap", "unknown key 'escap'"},
      {"key f11", "unknown key 'f11'"},
      {"key €", "not a character of code page 866"},
      {"key 0x100", "0x00 to 0xFF"},
      {"key 0xzz", "0x00 to 0xFF"},
      {"wait", "wait takes one number"},
      {"wait -1", "whole number of milliseconds"},
      {"wait 1.5", "whole number of milliseconds"},
      {"wait 4294967296", "whole number of milliseconds"},
      {"snap", "snap takes a file name"},
      {"snap   ", "snap takes a file name"},
  };
  for (const BadLine& bad : lines) {
    const ParsedLine parsed = ParseScriptLine(bad.line);
    EXPECT_FALSE(parsed.step.has_value()) << bad.line;
    EXPECT_NE(parsed.error.find(bad.says), std::string::npos) << bad.line << " -> " << parsed.error;
  }
}

TEST(ScriptParser, ScriptErrorNamesSourceLineAndStep) {
  const std::string script = "move 1 2\r\n\r\n# comment\r\nclick lefty\r\nkey esc\r\n";
  try {
    ParseScript(script, "demo.txt");
    // Reached only if nothing was thrown; without it an accepted bad script would pass unnoticed.
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(),
                 "demo.txt line 4: unknown button 'lefty' (left, right or middle): 'click lefty'");
  }
  EXPECT_EQ(ParseScript("move 1 2\r\nkey esc\r\n# end", "ok.txt").size(), 2U);
  EXPECT_TRUE(ParseScript("", "empty").empty());
}

}  // namespace
}  // namespace dovrel::host::headless
