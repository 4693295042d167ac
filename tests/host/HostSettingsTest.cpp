/*
 * Checks how ReadHostSettings turns DOVREL_ variables into settings, with no use of the real
 * process environment. Read wraps a map in the lookup callback that the reader takes, so a test
 * states its environment in one initializer list. The result carries settings and an error text
 * side by side: an empty error means the values were accepted, and the failure tests search the
 * text instead of catching exceptions. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/HostSettings.h"

namespace dovrel::host {
namespace {

// An absent name gives nullopt and a name mapped to "" gives an empty string, so the reader can
// tell the two apart. The lambda holds the map by reference; a temporary map built by the caller
// lives until its full expression ends, which covers the lookups made during the call.
SettingsResult Read(const std::map<std::string, std::string>& environment) {
  return ReadHostSettings([&](const std::string& name) -> std::optional<std::string> {
    const auto found = environment.find(name);
    if (found == environment.end()) {
      return std::nullopt;
    }
    return found->second;
  });
}

TEST(HostSettings, DefaultsWhenNothingIsSet) {
  const SettingsResult result = Read({});
  EXPECT_EQ(result.error, "");
  const HostSettings& s = result.settings;
  EXPECT_EQ(s.host, "sdl");
  // Start times are milliseconds since midnight, so noon is 43200000.
  EXPECT_EQ(s.startMs, 12U * 3600U * 1000U);
  EXPECT_EQ(s.scaleMode, ScaleMode::kInteger);
  EXPECT_EQ(s.console, ConsoleEncoding::kUtf8);
  EXPECT_EQ(s.xmsKb, 65535U);
  EXPECT_FALSE(s.noVesa);
  EXPECT_FALSE(s.noMouse);
  EXPECT_FALSE(s.fullscreen);
}

TEST(HostSettings, ReadsEveryVariable) {
  const SettingsResult result = Read({
      {"DOVREL_HOST", "headless"},
      {"DOVREL_SCRIPT", "visit.txt"},
      {"DOVREL_TRACE", "trace.txt"},
      {"DOVREL_TIME", "23:59:50.25"},
      {"DOVREL_SCALE", "3"},
      {"DOVREL_FULLSCREEN", "1"},
      {"DOVREL_CONSOLE", "cp866"},
      {"DOVREL_RECORD", "session.txt"},
      {"DOVREL_XMS_KB", "0"},
      {"DOVREL_NO_VESA", "1"},
      {"DOVREL_NO_MOUSE", "1"},
      {"DOVREL_MUTE_INACTIVE", "1"},
      {"DOVREL_SCREENSHOTS", "/tmp/shots"},
  });
  ASSERT_EQ(result.error, "");
  const HostSettings& s = result.settings;
  EXPECT_EQ(s.host, "headless");
  EXPECT_EQ(s.script, "visit.txt");
  EXPECT_EQ(s.trace, "trace.txt");
  // 23:59:50.25 is 86390 whole seconds and 25 hundredths: 86390000 + 250.
  EXPECT_EQ(s.startMs, 86390250U);
  // A number in DOVREL_SCALE sets two fields: the mode becomes kFixed and the number goes to
  // scaleFactor.
  EXPECT_EQ(s.scaleMode, ScaleMode::kFixed);
  EXPECT_EQ(s.scaleFactor, 3);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_EQ(s.console, ConsoleEncoding::kCp866);
  EXPECT_EQ(s.record, "session.txt");
  EXPECT_EQ(s.xmsKb, 0U);
  EXPECT_TRUE(s.noVesa);
  EXPECT_TRUE(s.noMouse);
  EXPECT_TRUE(s.muteInactive);
  EXPECT_EQ(s.screenshotDir, "/tmp/shots");
}

// The hour may have one digit and the hundredths may be left out: 7:05:00 is 7 * 3600 + 5 * 60 =
// 25500 seconds. A hundredth is worth 10 ms, so 23:59:59.99 ends in 990.
TEST(HostSettings, TimeForms) {
  const struct {
    const char* text;
    uint32_t ms;
  } times[] = {
      {"00:00:00.00", 0},        {"00:00:00.01", 10},       {"7:05:00", 25500000},
      {"12:00:00.00", 43200000}, {"23:59:59.99", 86399990},
  };
  for (const auto& t : times) {
    const SettingsResult result = Read({{"DOVREL_TIME", t.text}});
    EXPECT_EQ(result.error, "") << t.text;
    EXPECT_EQ(result.settings.startMs, t.ms) << t.text;
  }
}

TEST(HostSettings, MalformedValuesNameTheVariableAndWhatItTakes) {
  const struct {
    const char* variable;
    const char* value;
    const char* takes;
  } bad[] = {
      {"DOVREL_TIME", "25:00", "hh:mm:ss.cc"},
      {"DOVREL_TIME", "24:00:00.00", "hh:mm:ss.cc"},
      {"DOVREL_TIME", "12:60:00", "hh:mm:ss.cc"},
      {"DOVREL_TIME", "12:00:00.100", "hh:mm:ss.cc"},
      {"DOVREL_TIME", "noon", "hh:mm:ss.cc"},
      {"DOVREL_TIME", "-1:00:00", "hh:mm:ss.cc"},
      {"DOVREL_HOST", "x11", "sdl or headless"},
      {"DOVREL_SCALE", "0", "integer, fit or a whole factor"},
      {"DOVREL_SCALE", "17", "a whole factor 1 to 16"},
      {"DOVREL_SCALE", "big", "integer, fit"},
      {"DOVREL_CONSOLE", "latin1", "utf8 or cp866"},
      {"DOVREL_XMS_KB", "65536", "0 (no XMS driver) to 65535"},
      {"DOVREL_XMS_KB", "-1", "a size in KB"},
      {"DOVREL_XMS_KB", "64k", "a size in KB"},
      {"DOVREL_NO_VESA", "2", "1 or 0"},
      {"DOVREL_NO_MOUSE", "maybe", "1 or 0"},
      {"DOVREL_FULLSCREEN", "11", "1 or 0"},
  };
  for (const auto& b : bad) {
    const SettingsResult result = Read({{b.variable, b.value}});
    const std::string expected = std::string(b.variable) + " must be ";
    // rfind with start position 0 can match only at index 0, so this asks that the message begins
    // with the variable's name.
    EXPECT_EQ(result.error.rfind(expected, 0), 0U) << result.error;
    EXPECT_NE(result.error.find(b.takes), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(std::string("got '") + b.value + "'"), std::string::npos) << result.error;
  }
  EXPECT_EQ(Read({{"DOVREL_TIME", "25:00"}}).error, "DOVREL_TIME must be hh:mm:ss.cc, got '25:00'");
  // A value is echoed with its control characters shown, not sent to the terminal.
  EXPECT_EQ(Read({{"DOVREL_HOST", "\x1b]2;owned\x07"}}).error,
            "DOVREL_HOST must be sdl or headless, got '\\x1b]2;owned\\x07'");
}

// Two bad values must both show up in one error, so reading has to go on past the first. The empty
// time adds no message and leaves the noon default in place, which is readable although error is
// set.
TEST(HostSettings, EveryMalformedVariableIsReportedAndEmptyMeansUnset) {
  const SettingsResult result = Read({{"DOVREL_HOST", "x"}, {"DOVREL_XMS_KB", "lots"}, {"DOVREL_TIME", ""}});
  EXPECT_NE(result.error.find("DOVREL_HOST"), std::string::npos);
  EXPECT_NE(result.error.find("DOVREL_XMS_KB"), std::string::npos);
  EXPECT_EQ(result.error.find("DOVREL_TIME"), std::string::npos);
  EXPECT_EQ(result.settings.startMs, 12U * 3600U * 1000U);
}

}  // namespace
}  // namespace dovrel::host
