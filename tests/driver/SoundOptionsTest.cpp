/*
 * Checks how sound options become MusicSettings, at three levels: the number readers HexValue and
 * DecimalValue, ParseSoundOptions over a list of parameters, and Music::StartMusic with the MIDAS
 * variable added. The parser tests are tables in which a row gives the input, the expected message
 * and the expected change to the default settings. The StartMusic tests run against a fake audio
 * host, whose open and close counts show how far a start got. A bad command-line option comes back
 * as a returned message, while a bad word in MIDAS is thrown as a MusicFailure.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FakeAudioHost.h"
#include "authoring/S3mWriter.h"
#include "driver/Music.h"
#include "driver/SoundOptions.h"
#include "support/ExampleSong.h"

namespace dovrel::driver {
namespace {

struct OptionCase {
  std::vector<std::string> parameters;
  // Holds a view, not a copy, so the text behind it must outlive the table.
  std::optional<std::string_view> error;       // the message returned, if any
  std::function<void(MusicSettings&)> change;  // what the options do to the defaults
};

// Builds the expected settings by applying a row's change to fresh defaults. A row written with {}
// carries an empty std::function, and calling that would throw, hence the test before the call.
MusicSettings Changed(const std::function<void(MusicSettings&)>& change) {
  MusicSettings settings;
  if (change) {
    change(settings);
  }
  return settings;
}

// The brackets keep an empty parameter visible in a failure message: {"-s4", ""} gives "[-s4] []
// ", while a row with no parameters gives no text at all.
std::string Describe(const OptionCase& c) {
  std::string text;
  for (const auto& p : c.parameters) {
    text += "[" + p + "] ";
  }
  return text;
}

TEST(SoundOptions, EdgeCases) {
  // "-o" and 253 digits make exactly 255 characters, so the x is the 256th. Were it read, the row
  // would end in the invalid character message, as "-o8x" does.
  const std::string longOutput = "-o" + std::string(253, '8') + "x";  // the x is past 255 characters
  // Numbers are cut to 16 bits before use: 65537 becomes 1 and so device 0, -65531 becomes 5 and
  // so device 4, and 70000 becomes 4464. A refused device number is still stored, so "-s6" reports
  // an error and leaves 5. Option letters are case-sensitive, hexadecimal digits are not.
  const std::vector<OptionCase> cases = {
      {{}, std::nullopt, {}},
      {{"-s1"}, std::nullopt, [](MusicSettings& s) { s.deviceNumber = 0; }},
      {{"-s5"}, std::nullopt, [](MusicSettings& s) { s.deviceNumber = 4; }},
      {{"-s0"}, kIllegalSoundDevice, [](MusicSettings& s) { s.deviceNumber = -1; }},
      {{"-s6"}, kIllegalSoundDevice, [](MusicSettings& s) { s.deviceNumber = 5; }},
      {{"-s"}, kIllegalSoundDevice, [](MusicSettings& s) { s.deviceNumber = -1; }},
      {{"-sx"}, kIllegalSoundDevice, [](MusicSettings& s) { s.deviceNumber = -1; }},
      {{"-s65537"}, std::nullopt, [](MusicSettings& s) { s.deviceNumber = 0; }},
      {{"-s-65531"}, std::nullopt, [](MusicSettings& s) { s.deviceNumber = 4; }},
      {{"/s4"}, std::nullopt, [](MusicSettings& s) { s.deviceNumber = 3; }},
      {{"-S4"}, kUnknownOptionCharacter, {}},
      {{"s4"}, kInvalidCommandLineOption, {}},
      {{""}, kInvalidCommandLineOption, {}},
      {{"-"}, kUnknownOptionCharacter, {}},
      {{"/"}, kUnknownOptionCharacter, {}},
      {{"-p220"}, std::nullopt, [](MusicSettings& s) { s.port = 0x220; }},
      {{"-pE80"}, std::nullopt, [](MusicSettings& s) { s.port = 0xE80; }},
      {{"-pe80"}, std::nullopt, [](MusicSettings& s) { s.port = 0xE80; }},
      {{"-p"}, std::nullopt, [](MusicSettings& s) { s.port = 0; }},
      {{"-i7"}, std::nullopt, [](MusicSettings& s) { s.irq = 7; }},
      {{"-ix"}, std::nullopt, [](MusicSettings& s) { s.irq = 0; }},
      {{"-i"}, std::nullopt, [](MusicSettings& s) { s.irq = 0; }},
      {{"-i$A"}, std::nullopt, [](MusicSettings& s) { s.irq = 10; }},
      {{"-i70000"}, std::nullopt, [](MusicSettings& s) { s.irq = 4464; }},
      {{"-d1", "-c2"},
       std::nullopt,
       [](MusicSettings& s) {
         s.dma = 1;
         s.cardType = 2;
       }},
      {{"-m22050"}, std::nullopt, [](MusicSettings& s) { s.mixingRate = 22050; }},
      {{"-m70000"}, std::nullopt, [](MusicSettings& s) { s.mixingRate = 4464; }},
      {{"-e"}, std::nullopt, [](MusicSettings& s) { s.noEms = 1; }},
      {{"-exyz"}, std::nullopt, [](MusicSettings& s) { s.noEms = 1; }},
      {{"-o8s"},
       std::nullopt,
       [](MusicSettings& s) { s.outputMode = OutputMode::Bits8 | OutputMode::Stereo; }},
      {{"-o8", "-o1"}, std::nullopt, [](MusicSettings& s) { s.outputMode = OutputMode::Bits16; }},
      {{"-oms8"},
       std::nullopt,
       [](MusicSettings& s) { s.outputMode = OutputMode::Stereo | OutputMode::Bits8; }},
      {{"-o"}, std::nullopt, {}},
      {{"-o8x"}, kInvalidOutputModeCharacter, [](MusicSettings& s) { s.outputMode = OutputMode::Bits8; }},
      {{"-oS"}, kInvalidOutputModeCharacter, {}},
      {{"-s4", "-s2"}, std::nullopt, [](MusicSettings& s) { s.deviceNumber = 1; }},
      // Only the first bad parameter is reported; the good ones before it stay applied.
      {{"-s4", "x", "-S", "-s9"}, kInvalidCommandLineOption, [](MusicSettings& s) { s.deviceNumber = 3; }},
      {{"-p330", "-q", "s4"}, kUnknownOptionCharacter, [](MusicSettings& s) { s.port = 0x330; }},
      {{"-s9", "-o8x"}, kIllegalSoundDevice, [](MusicSettings& s) { s.deviceNumber = 8; }},
      // DOS hands over at most 255 characters of a parameter.
      {{longOutput}, std::nullopt, [](MusicSettings& s) { s.outputMode = OutputMode::Bits8; }},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(Describe(c));
    // Fresh for each row, since ParseSoundOptions changes the settings it is given and would carry
    // one row's options into the next.
    MusicSettings settings;
    const std::optional<std::string> error = ParseSoundOptions(settings, c.parameters);
    if (c.error) {
      // An ASSERT, because the next line dereferences the optional; a missing message ends the
      // whole test here, later rows included.
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(*error, *c.error);
    } else {
      // The message is streamed only when the expectation fails, which is just when error holds a
      // value to dereference.
      EXPECT_FALSE(error.has_value()) << *error;
    }
    // Compared after an error too: "-s9" followed by "-o8x" must leave device 8 and the output
    // mode untouched.
    EXPECT_EQ(settings, Changed(c.change));
  }
}

// The option table builds its expectations from MusicSettings itself and would follow a changed
// default unnoticed; the literals here pin the values.
TEST(SoundOptions, DefaultsAreTheDocumentedOnes) {
  const MusicSettings settings;
  EXPECT_EQ(settings.noEms, 0);
  EXPECT_EQ(settings.deviceNumber, -1);
  EXPECT_EQ(settings.port, 0xFFFF);
  EXPECT_EQ(settings.irq, -1);
  EXPECT_EQ(settings.dma, -1);
  EXPECT_EQ(settings.cardType, -1);
  EXPECT_EQ(settings.mixingRate, 44100);
  EXPECT_EQ(settings.outputMode, 0);
}

TEST(SoundOptions, HexValue) {
  // Longer input keeps its low 16 bits: "12345" gives 0x2345 and "10000" gives 0.
  const std::map<std::string, uint16_t> cases = {
      {"", 0},
      {"0", 0},
      {"220", 0x220},
      {"E80", 0xE80},
      {"e80", 0xE80},
      {"aBcD", 0xABCD},
      {"FFFF", 0xFFFF},
      {"10000", 0},
      {"12345", 0x2345},
      {"0000A", 0xA},
      {"FFFFFFFF", 0xFFFF},
      {"2g0", 0x200},  // a character that is no digit counts 0
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(HexValue(text), value) << "[" << text << "]";
  }
}

// Malformed or out-of-range text gives 0, the same as a real "0", so a caller can't tell them
// apart. Unlike HexValue, too large a number is not wrapped. The sign comes before the $, and the
// range is checked with it: "$80000000" gives 0, "-$80000000" gives INT32_MIN.
TEST(SoundOptions, DecimalValue) {
  const std::map<std::string, int32_t> cases = {
      {"", 0},
      {"0", 0},
      {"7", 7},
      {"   7", 7},
      {"7 ", 0},  // the whole text must be used
      {"1 2", 0},
      {"+7", 7},
      {"-7", -7},
      {" -7", -7},
      {"- 7", 0},
      {"+", 0},
      {"-", 0},
      {"--7", 0},
      {"$A", 10},
      {"$a", 10},
      {"$ff", 255},
      {"-$A", -10},
      {"$", 0},
      {"$G", 0},
      {"9$", 0},
      {"x", 0},
      {"12x", 0},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"-2147483648", INT32_MIN},
      {"-2147483649", 0},
      {"$7FFFFFFF", 2147483647},
      {"$80000000", 0},
      {"-$80000000", INT32_MIN},
      {"000000000000000000000042", 42},
      {"99999999999999999999999", 0},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(DecimalValue(text), value) << "[" << text << "]";
  }
}

// The MIDAS variable is applied before the command line, so the command line
// wins where both set a field.
class MidasVariable : public ::testing::Test {
 protected:
  // The lambda owns its value, so the lookup may outlive the argument. Names other than MIDAS read
  // as unset.
  static host::EnvironmentLookup Midas(std::optional<std::string> value) {
    return [value = std::move(value)](const std::string& name) -> std::optional<std::string> {
      return name == "MIDAS" ? value : std::nullopt;
    };
  }
  // GoogleTest builds a new fixture for each test, so the counts start afresh there, but the Music
  // objects within one test share them.
  testing::FakeAudioHost host_;
  testing::TempFile module_{"options.s3m", authoring::s3m::WriteS3m(dovrel::testing::ExampleSong())};
};

TEST_F(MidasVariable, AppliedBeforeTheCommandLine) {
  Music music(host_);
  const std::vector<std::string> parameters = {"-p220", "/i5"};
  // The uneven blanks must not yield empty words, since an empty parameter is refused. Port 240
  // and interrupt 7 are set here only to be overridden.
  ASSERT_FALSE(music.StartMusic(parameters, Midas("  -s4 -p240   /i7 -d1 -e "), module_.Path()).has_value());
  const MusicSettings& settings = music.Settings();
  EXPECT_EQ(settings.deviceNumber, 3);  // from MIDAS only
  EXPECT_EQ(settings.port, 0x220);      // the command line overrides
  EXPECT_EQ(settings.irq, 5);
  EXPECT_EQ(settings.dma, 1);
  EXPECT_EQ(settings.noEms, 1);
}

TEST_F(MidasVariable, StartMusicBeginsFromTheDefaults) {
  Music music(host_);
  music.Settings().port = 0x388;  // left over from before
  ASSERT_FALSE(music.StartMusic({}, Midas(std::nullopt), module_.Path()).has_value());
  EXPECT_EQ(music.Settings(), MusicSettings{});
}

TEST_F(MidasVariable, ABadWordIsAParserError) {
  const std::vector<std::pair<std::string, std::string_view>> cases = {
      {"s4", "s4"},
      {"-s4 -S4", "-S4"},
      {"-s9", "Illegal Sound Device"},
      {"-o8x", "Invalid output mode character"},
      {"-", "Unknown option character"},
  };
  for (const auto& [value, mention] : cases) {
    SCOPED_TRACE(value);
    // A new Music for each word keeps one failed start from affecting the next.
    Music music(host_);
    // A bad command-line option as well: the variable comes first.
    const std::vector<std::string> parameters = {"bad"};
    try {
      (void)music.StartMusic(parameters, Midas(value), module_.Path());
      // Reached if StartMusic returns, for instance with the message for "bad" because the
      // variable was not read first.
      ADD_FAILURE() << "no failure";
    } catch (const MusicFailure& failure) {
      EXPECT_EQ(failure.kind, MusicFailure::Kind::kParser);
      EXPECT_TRUE(failure.text.starts_with("MIDAS parser error: ")) << failure.text;
      EXPECT_NE(failure.text.find(mention), std::string::npos) << failure.text;
    }
    EXPECT_EQ(host_.opens, 0);
    EXPECT_EQ(music.ModuleHandle(), nullptr);
  }
}

TEST_F(MidasVariable, ABadCommandLineOptionIsReturnedBeforeAnythingOpens) {
  Music music(host_);
  // "-s4" is accepted before "-s6" fails, so the error arises after some settings have already
  // changed.
  const std::vector<std::string> parameters = {"-s4", "-s6"};
  const std::optional<std::string> error = music.StartMusic(parameters, Midas("-p220"), module_.Path());
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, kIllegalSoundDevice);
  EXPECT_EQ(host_.opens, 0);
  EXPECT_EQ(music.ModuleHandle(), nullptr);
  music.MusicClose();  // what FatalError does: nothing, as nothing was initialised
  EXPECT_EQ(host_.closes, 0);
}

}  // namespace
}  // namespace dovrel::driver
