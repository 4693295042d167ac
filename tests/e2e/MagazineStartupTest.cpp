// The start-up sequence and every end of the program, through the whole
// magazine on the headless host.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "authoring/IssueBuilder.h"
#include "authoring/S3mWriter.h"
#include "codec/Cp866.h"
#include "e2e/MagazineRun.h"
#include "support/ExampleSong.h"
#include "support/IssueFixtures.h"
#include "support/TestNames.h"

namespace dovrel::testing {
namespace {

using codec::Cp866;

// Doubled, or at the very start of an expected text, this stands for an empty line.
std::string End() {
  return "\r\n";
}

std::string Title() {
  return Cp866("Журнал \"Сквол\" Выпуск #4 от 31.12.96");
}
std::string Hint() {
  return Cp866("Для настройки звукового устройства используйте параметр \"/Sound\"");
}
std::string Wait() {
  return Cp866("Ждите, счас запустим......");
}

// Built at the first call and then shared, so the parameter lists below can use it as well as the
// tests.
const std::vector<uint8_t>& SmallFile() {
  static const std::vector<uint8_t> file = authoring::BuildDataFile(SmallIssue());
  return file;
}

// Leaves the title with a click and the menu through item 5.
constexpr const char* kLeaveAtOnce = "click left\nwait 100\nmove 350 320\nwait 50\nclick left\n";

// Compares raw bytes, so Russian text must go through Cp866 first; a UTF-8 literal would not match
// the console.
bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// The start and the end of the console are pinned exactly, and the credits between them by one
// line, so other credit lines may change without breaking this test.
TEST(MagazineStartup, NoParametersPrintsTitleHintAndWaitThenCreditsAtTheEnd) {
  TempDir dir;
  const MagazineRun run = RunMagazine(dir.Path(), SmallFile(), kLeaveAtOnce);
  EXPECT_EQ(run.exitCode, 0);
  const std::string head = End() + Title() + End() + Hint() + End() + Wait() + End();
  EXPECT_EQ(run.console.substr(0, head.size()), head);
  // The credits' last line is the hint again.
  const std::string tail = Hint() + End();
  EXPECT_EQ(run.console.substr(run.console.size() - tail.size()), tail);
  EXPECT_TRUE(Contains(run.console, Cp866("Программирование: Kelvaro")));
  EXPECT_EQ(run.liveBlocksAtEnd, 0U);
}

// Only the head is compared. Searching the whole console for the hint would not do, since the
// credits print it too.
TEST(MagazineStartup, AnyParameterDropsTheHintAtStart) {
  TempDir dir;
  MagazineSetup setup;
  setup.parameters = {"-s5"};  // no module file: never read, never an error
  const MagazineRun run = RunMagazine(dir.Path(), SmallFile(), kLeaveAtOnce, setup);
  EXPECT_EQ(run.exitCode, 0);
  const std::string head = End() + Title() + End() + Wait() + End();
  EXPECT_EQ(run.console.substr(0, head.size()), head);
}

// One command line and whether it should bring up the usage text.
struct UsageCase {
  std::vector<std::string> parameters;
  bool usage;
};

class MagazineUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(MagazineUsage, OnlyAFirstParameterOfExactlySlashSoundInAnyCase) {
  TempDir dir;
  MagazineSetup setup;
  setup.parameters = GetParam().parameters;
  // It also gives the other cases a quick end: they go on to the memory check and stop there with
  // exit code 2, so no case needs a script.
  setup.xmsKb = 0;  // the usage text comes even on a machine without XMS
  const MagazineRun run = RunMagazine(dir.Path(), SmallFile(), "", setup);
  const bool printedUsage = Contains(run.console, Cp866(" Использование: dovrel.exe <параметры>"));
  EXPECT_EQ(printedUsage, GetParam().usage);
  EXPECT_EQ(run.exitCode, GetParam().usage ? 0 : 2);
}

// The true cases vary the letter case and add a second parameter; the false ones put the word
// second, lengthen it, or change the slash to a dash.
INSTANTIATE_TEST_SUITE_P(Cases, MagazineUsage,
                         ::testing::Values(UsageCase{{"/sound"}, true}, UsageCase{{"/Sound"}, true},
                                           UsageCase{{"/SOUND"}, true}, UsageCase{{"/SoUnD", "x"}, true},
                                           UsageCase{{"x", "/SOUND"}, false}, UsageCase{{"/SOUNDS"}, false},
                                           UsageCase{{"/SOUND1234X"}, false}, UsageCase{{"-sound"}, false}),
                         [](const ::testing::TestParamInfo<UsageCase>& test) {
                           std::string name;
                           for (const std::string& parameter : test.param.parameters) {
                             // Parameters are joined with an underscore. gtest refuses two equal
                             // names in a suite, so NameOf has to keep "/sound", "/SOUND" and
                             // "-sound" apart.
                             name += (name.empty() ? "" : "_") + dovrel::testing::NameOf(parameter);
                           }
                           return name;
                         });

// The whole console is compared, which also shows that the program ends after the usage text: no
// wait line, no credits.
TEST(MagazineStartup, UsageTextIsExact) {
  TempDir dir;
  MagazineSetup setup;
  setup.parameters = {"/sound"};
  const MagazineRun run = RunMagazine(dir.Path(), SmallFile(), "", setup);
  const std::string usage =
      End() + Cp866(" Использование: dovrel.exe <параметры>") + End() + End() + Cp866(" Параметры:") + End() +
      End() + Cp866("      -sx     Звуковая карта (1 = GUS, 2 = PAS, 3 = WSS, 4 = SB, 5 = Без Звука)") +
      End() + Cp866("      -pxxx   Порт звуковой карты") + End() + Cp866("      -ix     Номер iRQ") + End() +
      Cp866("      -mxxxxx Частота микширования") + End() + Cp866("      -e      Не использовать EMS") +
      End() + Cp866("      -oxxx   Формат вывода звука (8 = 8-бит, 1 = 16-бит, s = стерео, m = моно)") +
      End();
  EXPECT_EQ(run.console, End() + Title() + End() + usage);
}

// The hint is printed but the wait line is not, so the memory check comes between the two.
TEST(MagazineStartup, NoXmsPrintsOneLineAndEndsWithTwo) {
  TempDir dir;
  MagazineSetup setup;
  setup.xmsKb = 0;
  const MagazineRun run = RunMagazine(dir.Path(), SmallFile(), "", setup);
  EXPECT_EQ(run.exitCode, 2);
  // The first character of the message is the digit 0, not a Cyrillic letter, as it is inside
  // ПР0БЛЕМА below; retyping it as a letter would break the byte comparison.
  EXPECT_EQ(run.console, End() + Title() + End() + Hint() + End() + Cp866("0ШИБКА: нету XMS'а :-(") + End());
}

// The wait line is already out when this failure comes, and the message is set off from it by an
// empty line, the End() that opens the tail. The exit code is 0, unlike the 2 for missing XMS.
TEST(MagazineStartup, NoVesaPrintsItsMessageInTextModeAndReleasesTheStore) {
  TempDir dir;
  MagazineSetup setup;
  setup.noVesa = true;
  const MagazineRun run = RunMagazine(dir.Path(), SmallFile(), "", setup);
  EXPECT_EQ(run.exitCode, 0);
  const std::string tail =
      End() + Cp866("ПР0БЛЕМА: Ваш видеоадаптер не поддерживает стандарт VESA 1.2") + End();
  EXPECT_EQ(run.console, End() + Title() + End() + Hint() + End() + Wait() + End() + tail);
  EXPECT_EQ(run.liveBlocksAtEnd, 0U);
}

// Trace lines have the form "MS EVENT", so the event is matched by the end of the line, whatever
// the time in front of it.
TEST(MagazineStartup, NoMouseSetsTextModeAndReleasesTheStore) {
  TempDir dir;
  MagazineSetup setup;
  setup.noMouse = true;
  const MagazineRun run = RunMagazine(dir.Path(), SmallFile(), "", setup);
  EXPECT_EQ(run.exitCode, 0);
  const std::string tail = End() + Cp866("А где мышь?????") + End();
  EXPECT_EQ(run.console.substr(run.console.size() - tail.size()), tail);
  EXPECT_EQ(run.liveBlocksAtEnd, 0U);
  // Text mode comes back before the message.
  EXPECT_TRUE(std::any_of(run.trace.begin(), run.trace.end(),
                          [](const std::string& line) { return line.ends_with(" textmode"); }));
}

struct DataFileCase {
  const char* name;
  std::vector<uint8_t> file;
  uint32_t xmsKb;
  std::string message;  // UTF-8: the last line printed begins with it
  int exitCode;
};

class MagazineDataFile : public ::testing::TestWithParam<DataFileCase> {};

// The script is empty because each of these runs ends by itself, before any input is needed.
TEST_P(MagazineDataFile, FailuresPrintTheirMessageAndLeaveNoMemoryAllocated) {
  const DataFileCase& c = GetParam();
  TempDir dir;
  MagazineSetup setup;
  setup.xmsKb = c.xmsKb;
  const MagazineRun run = RunMagazine(dir.Path(), c.file, "", setup);
  EXPECT_EQ(run.exitCode, c.exitCode);
  const std::string expected = Cp866(c.message);
  // The search starts one byte before the final line end, so it finds the one that precedes the
  // last line. For "A\r\nBC\r\n", 7 bytes long, it starts at 4 and finds 1, and the last line
  // begins at 1 + 2 = 3.
  const size_t lastLine = run.console.rfind(End(), run.console.size() - End().size() - 1);
  ASSERT_NE(lastLine, std::string::npos);
  // Only the beginning is compared, so the rest of the line, such as the amount of memory needed,
  // is left open.
  EXPECT_EQ(run.console.substr(lastLine + End().size(), expected.size()), expected) << c.name;
  EXPECT_TRUE(run.console.ends_with(End()));
  EXPECT_EQ(run.liveBlocksAtEnd, 0U);
}

// Exactly three characters are copied, without a terminator, so the argument must have at least
// three.
std::vector<uint8_t> WithMagic(const char* magic) {
  authoring::BuildOptions options;
  std::copy_n(magic, 3, options.magic.begin());
  return authoring::BuildDataFile(SmallIssue(), options);
}

std::vector<uint8_t> Truncated(size_t size) {
  authoring::BuildOptions options;
  options.truncateTo = size;
  return authoring::BuildDataFile(SmallIssue(), options);
}

// The two cuts end differently: at 5848 bytes the run stops with Pascal's disk read error and exit
// code 100, at 20000 it reports a damaged file and exits with 0. The 700 KB case has XMS, so it
// passes the check for none and fails on the amount.
INSTANTIATE_TEST_SUITE_P(
    Cases, MagazineDataFile,
    ::testing::Values(
        DataFileCase{"wrong magic", WithMagic("DV4"), 65535, "0ШИБКА: Файл данных поврежден", 0},
        DataFileCase{"head cut short", Truncated(5848), 65535, "Runtime error 100", 100},
        DataFileCase{"entries cut short", Truncated(20000), 65535, "0ШИБКА: Файл данных поврежден", 0},
        DataFileCase{"too little memory", SmallFile(), 700,
                     "[У Вас] ПР0БЛЕМА: памяти только 700Kбайт XMS, а нужно ", 0}),
    [](const ::testing::TestParamInfo<DataFileCase>& param) {
      std::string name = param.param.name;
      // gtest takes only letters, digits and underscores in a test name.
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

// The empty vector makes RunMagazine write no data file at all.
TEST(MagazineStartup, MissingDataFile) {
  TempDir dir;
  const MagazineRun run = RunMagazine(dir.Path(), {}, "");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.console.ends_with(End() + End() + Cp866("0ШИБКА: Не найден файл данных") + End()));
}

// The module is valid and present, so the options do get parsed and the failure can only come from
// them.
TEST(MagazineStartup, BadSoundOptionWithModuleEndsThroughFatalError) {
  TempDir dir;
  MagazineSetup setup;
  setup.parameters = {"-s1", "-x"};
  setup.module = authoring::s3m::WriteS3m(testing::ExampleSong());
  const MagazineRun run = RunMagazine(dir.Path(), SmallFile(), kLeaveAtOnce, setup);
  EXPECT_EQ(run.exitCode, 0);
  const std::string tail = Cp866("Unknown option character") + End();
  EXPECT_EQ(run.console.substr(run.console.size() - tail.size()), tail);
  EXPECT_EQ(run.liveBlocksAtEnd, 0U);
  // After the graphics mode was set.
  const auto mode = std::find_if(run.trace.begin(), run.trace.end(),
                                 [](const std::string& line) { return line.ends_with(" mode 0x101"); });
  EXPECT_NE(mode, run.trace.end());
}

// The 3000 equal bytes are not empty, so they are written as the module file, and they hold no
// module signature. The message is plain ASCII and needs no Cp866.
TEST(MagazineStartup, GarbageModuleEndsWithInvalidModuleFile) {
  TempDir dir;
  MagazineSetup setup;
  setup.module = std::vector<uint8_t>(3000, 0x5A);
  const MagazineRun run = RunMagazine(dir.Path(), SmallFile(), kLeaveAtOnce, setup);
  EXPECT_EQ(run.exitCode, 0);
  const std::string tail = "MIDAS Error: Invalid module file" + End();
  EXPECT_EQ(run.console.substr(run.console.size() - tail.size()), tail);
  EXPECT_EQ(run.liveBlocksAtEnd, 0U);
}

// With a valid module and no options the same script ends normally, so the two failures above come
// from the option and from the garbage, not from a module being there.
TEST(MagazineStartup, ModulePlaysFromTitleToShutdown) {
  TempDir dir;
  MagazineSetup setup;
  setup.module = authoring::s3m::WriteS3m(testing::ExampleSong());
  const MagazineRun run = RunMagazine(dir.Path(), SmallFile(), kLeaveAtOnce, setup);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.audioHeardSound);
  EXPECT_EQ(run.liveBlocksAtEnd, 0U);
}

// Exit code 0 alone would prove little, since the fatal sound errors above also end with 0; the
// console has to be searched for the complaint as well.
TEST(MagazineStartup, WithoutModuleBadParametersAreNeverRead) {
  TempDir dir;
  MagazineSetup setup;
  setup.parameters = {"nonsense", "-S9"};
  const MagazineRun run = RunMagazine(dir.Path(), SmallFile(), kLeaveAtOnce, setup);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(Contains(run.console, "Invalid"));
}

}  // namespace
}  // namespace dovrel::testing
