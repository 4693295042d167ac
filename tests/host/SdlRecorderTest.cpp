// DOVREL_RECORD: what the SDL host writes must replay on the headless host,
// key for key and with the session's timing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/Recorder.h"
#include "host/headless/ScriptParser.h"

namespace dovrel::host::sdl {
namespace {

using machine::MouseButton;

// The codes the headless host types for these steps.
std::string Replayed(const std::vector<std::string>& steps) {
  std::string codes;
  for (const std::string& step : steps) {
    // Each step is parsed as a line of its own. A parse error is reported with the step's text,
    // and the loop goes on to show the others.
    const headless::ParsedLine parsed = headless::ParseScriptLine(step);
    EXPECT_TRUE(parsed.error.empty()) << step << ": " << parsed.error;
    if (parsed.step) {
      codes.append(parsed.step->keyCodes.begin(), parsed.step->keyCodes.end());
    }
  }
  return codes;
}

TEST(SdlRecorder, EveryKeyCodeReplaysAsItself) {
  // A lone 0 is left out because it opens an extended key; the second loop covers it as the first
  // of two codes.
  for (int code = 1; code < 256; ++code) {
    const std::string codes(1, static_cast<char>(code));
    EXPECT_EQ(Replayed(KeySteps(codes)), codes) << "code " << code;
  }
  for (int scan = 0; scan < 256; ++scan) {
    // The brace list keeps the zero byte, also for scan 0, where the string is two zeros long.
    const std::string codes = {'\0', static_cast<char>(scan)};
    EXPECT_EQ(Replayed(KeySteps(codes)), codes) << "extended " << scan;
  }
}

TEST(SdlRecorder, KeysUseTheScriptsNames) {
  struct Case {
    std::string codes;
    std::vector<std::string> steps;
  };
  // Strings that start with a zero byte give their length, since the plain constructor would stop
  // there and yield an empty string. A pair without a name falls back to one hex step per code, as
  // 0x00 and 0x85 do.
  const Case cases[] = {
      {"\x1b", {"key esc"}},
      {std::string("\0\x48", 2), {"key up"}},
      {std::string("\0\x51", 2), {"key pgdn"}},
      {std::string("\0\x3b", 2), {"key f1"}},
      {std::string("\0\x44", 2), {"key f10"}},
      {std::string("\0\x85", 2), {"key 0x00", "key 0x85"}},
      {"a#", {"key a", "key 0x23"}},
      {"\x9f", {"key \xD0\xAF"}},  // Я, readable in a report
      {"\xff", {"key 0xff"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeySteps(c.codes), c.steps);
  }
}

TEST(SdlRecorder, WritesAReplayableScriptWithTheWaitsBetweenEvents) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::string text;
  {
    // The recorder closes its file, so it writes to a second handle on it.
    std::FILE* out = ::fdopen(dup(fileno(file)), "w");
    ASSERT_NE(out, nullptr);
    // The inner block ends the recorder's life before the file is read, so that all it wrote has
    // reached the file.
    Recorder recorder(out);
    // The first argument is the time of the event, and each wait is the difference from the one
    // before: 35 - 0, 120 - 35 = 85, 1000 - 120 = 880. The two button events at 120 have no wait
    // between them, and Quit adds only its 1500 - 1000 = 500.
    recorder.Move(0, 320, 200);
    recorder.Move(35, 321, 201);
    recorder.Button(120, MouseButton::kLeft, true);
    recorder.Button(120, MouseButton::kLeft, false);
    recorder.Keys(1000, "\x1b");
    recorder.Quit(1500);
  }
  // A descriptor made by dup shares its file offset with the first, so after the writing this
  // handle stands at the end as well.
  std::rewind(file);
  char buffer[4096];
  const size_t length = std::fread(buffer, 1, sizeof(buffer), file);
  std::fclose(file);
  text.assign(buffer, length);

  // The comparison uses the parsed steps; the raw text appears only in the failure message.
  const auto steps = headless::ParseScript(text, "recording");
  std::vector<std::string> canonical;
  canonical.reserve(steps.size());
  for (const auto& step : steps) {
    canonical.push_back(step.text);
  }
  const std::vector<std::string> expected = {"move 320 200", "wait 35",   "move 321 201",
                                             "wait 85",      "down left", "up left",
                                             "wait 880",     "key esc",   "wait 500"};
  EXPECT_EQ(canonical, expected) << text;
}

}  // namespace
}  // namespace dovrel::host::sdl
