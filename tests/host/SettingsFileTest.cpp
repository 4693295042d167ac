// The settings file: inih's syntax read line by line, each bad line one note
// naming it, in file order, and the setting left at its default; sections
// other than [dovrel] skipped with one note; the environment over the file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/HostSettings.h"
#include "host/SettingsFile.h"
#include "support/IssueFixtures.h"

namespace dovrel::host {
namespace {

// Checks how a settings file becomes settings: ReadSettingsFile turns the text into values by key,
// and ReadHostSettings combines them with an environment into typed settings and the notes a user
// sees. Lookup stands in for the real environment, so the machine's own variables cannot change a
// result. The fixture writes each text into a temporary folder and hands back its path, which the
// expected notes repeat. Line syntax is covered by one table of cases, while size, file type, the
// packaged example and the choice of path have tests of their own.
EnvironmentLookup Lookup(const std::map<std::string, std::string>& environment) {
  // The map is captured by value, so the lookup stays valid after the temporary it was built from
  // is gone.
  return [environment](const std::string& name) -> std::optional<std::string> {
    const auto found = environment.find(name);
    if (found == environment.end()) {
      // An unset name gives no value at all, which keeps it distinct from a variable set to an
      // empty string.
      return std::nullopt;
    }
    return found->second;
  };
}

class SettingsFileTest : public ::testing::Test {
 protected:
  // The name is fixed, so a second Write in the same test replaces the first file; read the first
  // one before writing again.
  std::string Write(const std::string& text) {
    std::string path = (dir_ / "dovrel.conf").string();
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the path is returned.
    std::ofstream(path) << text;
    return path;
  }
  testing::TempDir dir_;
};

TEST_F(SettingsFileTest, EveryWindowSettingAndTheEnvironmentOverIt) {
  // No section header is needed: lines before the first one count as dovrel's own.
  const SettingsFile file =
      ReadSettingsFile(Write("# my window\n"
                             "scale = 3\n"
                             "filter = nearest\n"
                             "fullscreen = yes\n"
                             "volume = 9\n"
                             "mute_inactive = 1\n"
                             "screenshots = ~/shots\n"));
  EXPECT_TRUE(file.notes.empty());
  // HOME is supplied because the "~" of the screenshots value is expanded from this lookup, giving
  // /home/reader/shots.
  const SettingsResult fromFile = ReadHostSettings(Lookup({{"HOME", "/home/reader"}}), &file);
  EXPECT_EQ(fromFile.error, "");
  EXPECT_TRUE(fromFile.notes.empty());
  const HostSettings& s = fromFile.settings;
  EXPECT_EQ(s.scaleMode, ScaleMode::kFixed);
  EXPECT_EQ(s.scaleFactor, 3);
  EXPECT_EQ(s.filter, ScaleFilter::kNearest);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_EQ(s.volume, 9);
  EXPECT_TRUE(s.muteInactive);
  EXPECT_EQ(s.screenshotDir, "/home/reader/shots");

  // The environment wins setting by setting: scale and volume change, while fullscreen, which has
  // no variable here, keeps the file's value.
  const SettingsResult overridden =
      ReadHostSettings(Lookup({{"DOVREL_SCALE", "fit"}, {"DOVREL_VOLUME", "2"}}), &file);
  EXPECT_EQ(overridden.settings.scaleMode, ScaleMode::kFit);
  EXPECT_EQ(overridden.settings.volume, 2);
  EXPECT_TRUE(overridden.settings.fullscreen);
}

// What a user sees: the notes of the file and of its values, together.
std::vector<std::string> NotesOf(const SettingsFile& file) {
  // With an empty environment, every note must come from the file.
  return ReadHostSettings(Lookup({}), &file).notes;
}

struct FileCase {
  // Becomes part of the test's name, so it must be unique and hold only letters and digits.
  const char* name;
  std::string text;
  std::vector<std::string> notes;             // each after "PATH line "
  std::map<std::string, std::string> values;  // what the file keeps, by key
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in FileCase's namespace.
// Without it, a case would be printed as raw bytes.
void PrintTo(const FileCase& c, std::ostream* out) {
  *out << c.name;
}

// The base fixture is a plain Test, so the parameter comes in through WithParamInterface.
class SettingsFileLines : public SettingsFileTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(SettingsFileLines, GiveTheirValuesAndTheirNotesInFileOrder) {
  const FileCase& c = GetParam();
  const std::string path = Write(c.text);
  const SettingsFile file = ReadSettingsFile(path);
  std::vector<std::string> notes;
  for (const std::string& note : c.notes) {
    notes.push_back(path + " line ");
    notes.back() += note;
  }
  EXPECT_EQ(NotesOf(file), notes);
  std::map<std::string, std::string> values;
  for (const auto& [key, value] : file.values) {
    values[key] = value.text;
  }
  // A value that is refused later still stands here as written: "scale = huge" is kept as "huge",
  // though the setting itself takes its default.
  EXPECT_EQ(values, c.values);
}

constexpr const char* kKnown =
    "(known: scale, filter, fullscreen, volume, mute_inactive, screenshots), ignored";
// 250 characters in all, longer than the 200-byte buffer that the long-line cases are about.
std::string LongPath() {
  return "/" + std::string(249, 'p');
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFileLines,
    ::testing::Values(
        FileCase{"BadLinesOfEveryKindInFileOrder",
                 "scale = huge\n"
                 "volume = 7\n"
                 "colour = blue\n"
                 "fullscreen = maybe\n"
                 "[window]\n"
                 "filter = nearest\n"
                 "[dovrel]\n"
                 "this line has no equals sign\n",
                 {"1: scale must be integer, fit or a whole factor 1 to 16, got 'huge'; the default is used",
                  std::string("3: unknown setting 'colour' ") + kKnown,
                  "4: fullscreen must be 1 or 0, got 'maybe'; the default is used",
                  "5: the section [window] is not dovrel's; its lines are skipped",
                  "8: not a 'key = value' line, ignored"},
                 {{"scale", "huge"}, {"volume", "7"}, {"fullscreen", "maybe"}}},
        // A DOSBox or ScummVM user writes the program's section first.
        FileCase{"OwnSectionAndOtherSectionsAndABadLine",
                 "[dovrel]\n"
                 "scale = fit\n"
                 "[other]\n"
                 "scale = 3\n"
                 "nonsense\n"
                 "[DOVREL]\n"
                 "volume = 9\n"
                 "oops\n",
                 {"3: the section [other] is not dovrel's; its lines are skipped",
                  "8: not a 'key = value' line, ignored"},
                 {{"scale", "fit"}, {"volume", "9"}}},
        FileCase{"EveryBadLineItsNote",
                 "one\ntwo\nthree\n",
                 {"1: not a 'key = value' line, ignored", "2: not a 'key = value' line, ignored",
                  "3: not a 'key = value' line, ignored"},
                 {}},
        // Past inih's 200-byte buffer the tail of a comment was read as a
        // setting.
        FileCase{"ALongCommentStaysAComment", "# " + std::string(250, 'x') + " scale = 1\n", {}, {}},
        FileCase{
            "ALongValueIsReadWhole", "screenshots = " + LongPath() + "\n", {}, {{"screenshots", LongPath()}}},
        // inih's multi-line mode joined an indented line to the key above.
        FileCase{"AnIndentedLineIsItsOwnKey",
                 "scale = fit\n  volume = 12\n",
                 {},
                 {{"scale", "fit"}, {"volume", "12"}}},
        FileCase{"CommentsInlineAndIndented",
                 "  # a note\nscale = fit ; mine\n; volume = 1\n",
                 {},
                 {{"scale", "fit"}}},
        FileCase{"ByteOrderMarkAndCrLf",
                 "\xEF\xBB\xBFscale = fit\r\nvolume: 4\r\n",
                 {},
                 {{"scale", "fit"}, {"volume", "4"}}},
        FileCase{"ASectionWithoutItsBracket",
                 "[dovrel\nscale = fit\n",
                 {"1: a '[' without its ']', ignored"},
                 {{"scale", "fit"}}},
        FileCase{"ControlCharactersAreEchoedEscaped",
                 "volume = \x07\x1b[2J\n[\x1b]\n",
                 {"1: volume must be a volume step from 0 to 16, got '\\x07\\x1b[2J'; the default is used",
                  "2: the section [\\x1b] is not dovrel's; its lines are skipped"},
                 {{"volume", "\x07\x1b[2J"}}},
        FileCase{"ALongBadLineIsOneNoteOnItsOwnLine",
                 std::string(250, 'x') + "\nvolume = 2\n",
                 {"1: not a 'key = value' line, ignored"},
                 {{"volume", "2"}}},
        FileCase{"ALaterLineWins", "volume = 3\nvolume = 5\n", {}, {{"volume", "5"}}}),
    [](const ::testing::TestParamInfo<FileCase>& param) { return std::string(param.param.name); });

TEST_F(SettingsFileTest, AFileOverTheCapIsOneNoteAndNothingRead) {
  std::string atCap(kSettingsFileMaxBytes - 12, '\n');
  atCap = "volume = 3\n" + atCap;
  // The setting line has 11 bytes, and with the cap - 12 newlines that makes cap - 1; this adds
  // the last byte, so the file is exactly as large as allowed.
  atCap.resize(kSettingsFileMaxBytes, '\n');
  const SettingsFile whole = ReadSettingsFile(Write(atCap));
  EXPECT_TRUE(NotesOf(whole).empty());
  EXPECT_EQ(whole.values.at("volume").text, "3");

  // One byte more and the file is refused whole: even the valid volume line at its top is not
  // kept.
  const std::string path = Write(atCap + "\n");
  const SettingsFile over = ReadSettingsFile(path);
  EXPECT_TRUE(over.values.empty());
  EXPECT_EQ(NotesOf(over), std::vector<std::string>{"cannot read the settings file " + path + ": is " +
                                                    std::to_string(kSettingsFileMaxBytes + 1) +
                                                    " bytes, more than the 65536 this file may have; the "
                                                    "defaults are used"});
}

TEST_F(SettingsFileTest, AMissingFileHoldsNothingAndSaysNothing) {
  // Neither the file nor its folder exists. Having no settings file is an ordinary state, so it
  // passes in silence, unlike a file that is there but cannot be read.
  const SettingsFile file = ReadSettingsFile((dir_ / "none" / "dovrel.conf").string());
  EXPECT_TRUE(file.values.empty());
  EXPECT_TRUE(NotesOf(file).empty());
}

TEST_F(SettingsFileTest, AFifoOrAFolderUnderTheNameIsANoteNotAWait) {
  const std::string fifo = (dir_ / "fifo.conf").string();
  // An assertion, because a missing file would give no note and the checks below would then fail
  // for the wrong reason.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = (dir_ / "folder.conf").string();
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  for (const std::string& path : {fifo, folder}) {
    const SettingsFile file = ReadSettingsFile(path);  // a FIFO without a writer would block a plain open
    EXPECT_TRUE(file.values.empty());
    const std::vector<std::string> notes = NotesOf(file);
    ASSERT_EQ(notes.size(), 1U) << path;
    // rfind from position 0 can match only at the start, so this is a prefix test. The text after
    // "is a" is left open, since the two paths are different kinds of file.
    EXPECT_EQ(notes[0].rfind("cannot read the settings file " + path + ": is a ", 0), 0U) << notes[0];
    EXPECT_NE(notes[0].find("; the defaults are used"), std::string::npos) << notes[0];
  }
}

TEST_F(SettingsFileTest, AKeyIsEchoedWithItsControlCharactersEscaped) {
  const std::string path = Write("\x1b[2Jcolour = blue\n");
  const std::vector<std::string> notes = NotesOf(ReadSettingsFile(path));
  ASSERT_EQ(notes.size(), 1U);
  // The expected text holds a backslash, x, 1 and b as four visible characters; the check after it
  // makes sure that no raw escape byte remains, which a terminal would act on.
  EXPECT_NE(notes[0].find("unknown setting '\\x1b[2Jcolour'"), std::string::npos) << notes[0];
  EXPECT_EQ(notes[0].find('\x1b'), std::string::npos);
}

// The installed example: every key once, at its default, commented out; with
// the comment marks taken off it reads without a note and changes nothing.
TEST_F(SettingsFileTest, TheExampleHoldsEveryKeyAtItsDefault) {
  std::ifstream example(std::string(DOVREL_SOURCE_DIR) + "/packaging/dovrel.conf");
  ASSERT_TRUE(example) << "packaging/dovrel.conf";
  std::string uncommented;
  int keyLines = 0;
  for (std::string line; std::getline(example, line);) {
    // A setting that is commented out has its key right after the mark, as "#key = value", while
    // prose has a space there and stays a comment. Finding " = " first guarantees that line[1]
    // exists.
    if (line.starts_with("#") && line.find(" = ") != std::string::npos && line[1] != ' ') {
      line.erase(0, 1);
      ++keyLines;
    }
    uncommented += line + "\n";
  }
  const SettingsFile file = ReadSettingsFile(Write(uncommented));
  const SettingsResult read = ReadHostSettings(Lookup({{"HOME", "/home/reader"}}), &file);
  // The message is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(read.notes.empty()) << read.notes.front();
  // Together with the loop below this proves that each key appears once: a repeated key would
  // collapse into one map entry, and only the line count would show it.
  EXPECT_EQ(keyLines, static_cast<int>(std::size(kFileKeys)));
  for (const FileKey& k : kFileKeys) {
    EXPECT_EQ(file.values.count(k.key), 1U) << k.key;
  }
  // Read without a file but with the same HOME, so that the screenshot folders are comparable.
  const HostSettings defaults = ReadHostSettings(Lookup({{"HOME", "/home/reader"}})).settings;
  const HostSettings& s = read.settings;
  EXPECT_EQ(s.scaleMode, defaults.scaleMode);
  EXPECT_EQ(s.filter, defaults.filter);
  EXPECT_EQ(s.fullscreen, defaults.fullscreen);
  EXPECT_EQ(s.volume, defaults.volume);
  EXPECT_EQ(s.muteInactive, defaults.muteInactive);
  EXPECT_EQ(s.screenshotDir, defaults.screenshotDir);
}

TEST(SettingsFilePath, ConfigHomeThenHome) {
  EXPECT_EQ(SettingsFilePath(Lookup({{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/h"}})),
            "/cfg/dovrel/dovrel.conf");
  // A relative XDG_CONFIG_HOME is passed over in favour of HOME. The .config part is added only to
  // HOME, since the XDG variable already names the configuration folder.
  EXPECT_EQ(SettingsFilePath(Lookup({{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/h"}})),
            "/h/.config/dovrel/dovrel.conf");
  EXPECT_EQ(SettingsFilePath(Lookup({{"HOME", "/h"}})), "/h/.config/dovrel/dovrel.conf");
  // With neither variable set the result is empty, not a path built on nothing.
  EXPECT_EQ(SettingsFilePath(Lookup({})), "");
}

}  // namespace
}  // namespace dovrel::host
