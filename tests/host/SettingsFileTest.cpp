// The settings file: read with libinih, each bad line one note naming it
// and the setting left at its default, the environment over the file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <string>

#include "host/HostSettings.h"
#include "host/SettingsFile.h"
#include "support/IssueFixtures.h"

namespace dovrel::host {
namespace {

// Each test builds a settings text or a path, runs it through ReadSettingsFile or
// SettingsFilePath, and compares what comes out with literal values. A map wrapped as a lookup
// stands in for the environment. Complaints arise in two stages: ReadSettingsFile collects
// problems about lines it cannot place, and ReadHostSettings then adds notes about values it
// cannot use, falling back to defaults.
EnvironmentLookup Lookup(const std::map<std::string, std::string>& environment) {
  // The map is captured by value because callers pass a braced temporary. A name it lacks gives
  // nullopt, which stays distinct from a variable set to an empty string.
  return [environment](const std::string& name) -> std::optional<std::string> {
    const auto found = environment.find(name);
    if (found == environment.end()) {
      return std::nullopt;
    }
    return found->second;
  };
}

class SettingsFileTest : public ::testing::Test {
 protected:
  // The stream is a temporary, so the text is flushed and closed before the path is returned. The
  // name is fixed: a second call in one test replaces the first text.
  std::string Write(const std::string& text) {
    std::string path = (dir_ / "dovrel.conf").string();
    std::ofstream(path) << text;
    return path;
  }
  testing::TempDir dir_;
};

TEST_F(SettingsFileTest, EveryWindowSettingAndTheEnvironmentOverIt) {
  const SettingsFile file =
      ReadSettingsFile(Write("# my window\n"
                             "scale = 3\n"
                             "filter = nearest\n"
                             "fullscreen = yes\n"
                             "volume = 9\n"
                             "mute_inactive = 1\n"
                             "screenshots = ~/shots\n"));
  EXPECT_TRUE(file.problems.empty());
  // HOME is given because "~/shots" is expanded with it. No DOVREL_ variable is set, so every
  // other value comes from the file.
  const SettingsResult fromFile = ReadHostSettings(Lookup({{"HOME", "/home/reader"}}), &file);
  EXPECT_EQ(fromFile.error, "");
  EXPECT_TRUE(fromFile.notes.empty());
  const HostSettings& s = fromFile.settings;
  // One line, "scale = 3", fills two fields: the mode becomes kFixed and the factor 3.
  EXPECT_EQ(s.scaleMode, ScaleMode::kFixed);
  EXPECT_EQ(s.scaleFactor, 3);
  EXPECT_EQ(s.filter, ScaleFilter::kNearest);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_EQ(s.volume, 9);
  EXPECT_TRUE(s.muteInactive);
  EXPECT_EQ(s.screenshotDir, "/home/reader/shots");

  // The same parsed file serves again. Scale and volume now come from the environment, while
  // fullscreen, which it does not name, still comes from the file.
  const SettingsResult overridden =
      ReadHostSettings(Lookup({{"DOVREL_SCALE", "fit"}, {"DOVREL_VOLUME", "2"}}), &file);
  EXPECT_EQ(overridden.settings.scaleMode, ScaleMode::kFit);
  EXPECT_EQ(overridden.settings.volume, 2);
  EXPECT_TRUE(overridden.settings.fullscreen);
}

TEST_F(SettingsFileTest, EachBadLineIsOneNoteWithItsNumberAndTheDefault) {
  const std::string path = Write(
      "scale = huge\n"
      "volume = 7\n"
      "colour = blue\n"
      "fullscreen = maybe\n"
      "[window]\n"
      "filter = nearest\n"
      "this line has no equals sign\n");
  const SettingsFile file = ReadSettingsFile(path);
  const SettingsResult read = ReadHostSettings(Lookup({}), &file);
  EXPECT_EQ(read.error, "") << "a bad line never stops the viewer";
  // Notes follow the stages, not the lines: 3, 6 and 7 come from parsing, then 1 and 4 from
  // reading the values. Moving a check from one stage to the other changes this order.
  std::vector<std::string> notes = file.problems;
  notes.insert(notes.end(), read.notes.begin(), read.notes.end());
  const std::vector<std::string> expected = {
      path +
          " line 3: unknown setting 'colour' (known: scale, filter, fullscreen, volume, mute_inactive, "
          "screenshots), ignored",
      path + " line 6: the settings take no [section]; 'filter' is ignored",
      path + " line 7: not a 'key = value' line, ignored",
      path + " line 1: scale must be integer, fit or a whole factor 1 to 16, got 'huge'; the default is used",
      path + " line 4: fullscreen must be 1 or 0, got 'maybe'; the default is used",
  };
  EXPECT_EQ(notes, expected);
  EXPECT_EQ(read.settings.scaleMode, ScaleMode::kInteger);
  EXPECT_FALSE(read.settings.fullscreen);
  EXPECT_EQ(read.settings.filter, ScaleFilter::kSharp);
  EXPECT_EQ(read.settings.volume, 7);
}

TEST_F(SettingsFileTest, AMissingFileHoldsNothingAndSaysNothing) {
  const SettingsFile file = ReadSettingsFile((dir_ / "none" / "dovrel.conf").string());
  EXPECT_TRUE(file.values.empty());
  EXPECT_TRUE(file.problems.empty());
}

TEST_F(SettingsFileTest, AFifoOrAFolderUnderTheNameIsANoteNotAWait) {
  const std::string fifo = (dir_ / "fifo.conf").string();
  // Creation is asserted because a path that does not exist gives no problem at all, which would
  // make the later checks fail for the wrong reason.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = (dir_ / "folder.conf").string();
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  for (const std::string& path : {fifo, folder}) {
    const SettingsFile file = ReadSettingsFile(path);  // a FIFO without a writer would block a plain open
    EXPECT_TRUE(file.values.empty());
    ASSERT_EQ(file.problems.size(), 1U) << path;
    // rfind from position 0 can match only at the start, so this is a prefix test. The word after
    // "is a " is left open for the two kinds of file.
    EXPECT_EQ(file.problems[0].rfind("cannot read the settings file " + path + ": is a ", 0), 0U)
        << file.problems[0];
    EXPECT_NE(file.problems[0].find("; the defaults are used"), std::string::npos) << file.problems[0];
  }
}

TEST_F(SettingsFileTest, AKeyIsEchoedWithItsControlCharactersEscaped) {
  // The bracket is no hex digit, so it ends the escape: the key starts with one ESC byte, then
  // "[2Jcolour".
  const std::string path = Write("\x1b[2Jcolour = blue\n");
  const SettingsFile file = ReadSettingsFile(path);
  ASSERT_EQ(file.problems.size(), 1U);
  EXPECT_NE(file.problems[0].find("unknown setting '\\x1b[2Jcolour'"), std::string::npos) << file.problems[0];
  // A raw ESC would let the note clear the terminal it is printed on.
  EXPECT_EQ(file.problems[0].find('\x1b'), std::string::npos);
}

TEST(SettingsFilePath, ConfigHomeThenHome) {
  EXPECT_EQ(SettingsFilePath(Lookup({{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/h"}})),
            "/cfg/dovrel/dovrel.conf");
  // A relative XDG_CONFIG_HOME is passed over in favour of HOME.
  EXPECT_EQ(SettingsFilePath(Lookup({{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/h"}})),
            "/h/.config/dovrel/dovrel.conf");
  EXPECT_EQ(SettingsFilePath(Lookup({{"HOME", "/h"}})), "/h/.config/dovrel/dovrel.conf");
  EXPECT_EQ(SettingsFilePath(Lookup({})), "");
}

}  // namespace
}  // namespace dovrel::host
