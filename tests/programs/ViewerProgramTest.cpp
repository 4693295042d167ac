// The built dovrel binary, run as a user runs it: in a folder with the data
// file, on the headless host with a script and on the SDL host with SDL's
// offscreen video driver.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "authoring/IssueBuilder.h"
#include "codec/Cp866.h"
#include "programs/ChildProcess.h"
#include "support/IssueFixtures.h"

namespace dovrel::testing {
namespace {

constexpr const char* kViewer = DOVREL_BINARY;

void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file) << text;
}

class ViewerProgram : public ::testing::Test {
 protected:
  void SetUp() override { WriteBytes(dir_ / "dovrel4.dat", codec::BuildDataFile(SmallIssue())); }

  ChildOptions Headless(const std::string& script) {
    WriteText(dir_ / "script.txt", script);
    ChildOptions options;
    options.folder = dir_.Path();
    options.environment = {{"DOVREL_HOST", "headless"},
                           {"DOVREL_SCRIPT", (dir_ / "script.txt").string()},
                           {"DOVREL_TRACE", (dir_ / "trace.txt").string()},
                           {"DOVREL_CONSOLE", "cp866"}};
    return options;
  }

  TempDir dir_;
};

TEST_F(ViewerProgram, HeadlessRunPrintsTitleThenCreditsAndExitsZero) {
  const ChildResult run =
      RunChild(kViewer, Headless("click left\nwait 100\nmove 350 320\nwait 50\nclick left\n"));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string head = "\r\n" + codec::Cp866("Журнал \"Сквол\" Выпуск #4 от 31.12.96") + "\r\n";
  EXPECT_EQ(run.out.substr(0, head.size()), head);
  EXPECT_NE(run.out.find(codec::Cp866("Программирование: Kelvaro")), std::string::npos);
  std::ifstream trace(dir_ / "trace.txt");
  const std::string traced((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
  EXPECT_NE(traced.find(" mode 0x101\n"), std::string::npos);
  EXPECT_NE(traced.find(" textmode\n"), std::string::npos);
}

TEST_F(ViewerProgram, ConsoleIsUtf8ByDefault) {
  ChildOptions options = Headless("");
  options.environment.erase("DOVREL_CONSOLE");
  options.arguments = {"/sound"};
  const ChildResult run = RunChild(kViewer, options);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("\nЖурнал \"Сквол\" Выпуск #4 от 31.12.96\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" Использование: dovrel.exe <параметры>\n"), std::string::npos);
}

TEST_F(ViewerProgram, NoXmsExitsTwo) {
  ChildOptions options = Headless("");
  options.environment["DOVREL_XMS_KB"] = "0";
  const ChildResult run = RunChild(kViewer, options);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.out.ends_with(codec::Cp866("0ШИБКА: нету XMS'а :-(") + "\r\n"));
}

TEST_F(ViewerProgram, MalformedSettingOrScriptIsReportedOnStandardError) {
  ChildOptions badScript = Headless("jump 1 2\n");
  const ChildResult script = RunChild(kViewer, badScript);
  EXPECT_EQ(script.exitCode, 2);
  EXPECT_NE(script.err.find("line 1"), std::string::npos) << script.err;

  ChildOptions badTime = Headless("");
  badTime.environment["DOVREL_TIME"] = "25:00";
  const ChildResult time = RunChild(kViewer, badTime);
  EXPECT_EQ(time.exitCode, 2);
  EXPECT_NE(time.err.find("DOVREL_TIME"), std::string::npos) << time.err;
}

TEST_F(ViewerProgram, SdlHostOpensAndInterruptEndsWithTheCredits) {
  ChildOptions options;
  options.folder = dir_.Path();
  options.environment = {{"SDL_VIDEODRIVER", "offscreen"},
                         {"SDL_RENDER_DRIVER", "software"},
                         {"SDL_FRAMEBUFFER_ACCELERATION", "0"},
                         {"SDL_AUDIODRIVER", "dummy"}};
  options.interruptAfterMs = 1500;
  options.boundMs = 20000;
  const ChildResult run = RunChild(kViewer, options);
  if (run.err.find("cannot open the window") != std::string::npos) {
    GTEST_SKIP() << "SDL's offscreen driver is not available here: " << run.err;
  }
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Программирование: Kelvaro"), std::string::npos) << run.out << run.err;
}

// A FIFO under the data file's or the module's name once blocked the start
// for ever: each is refused at once, with the message the original has for
// a file it cannot open.
TEST_F(ViewerProgram, FifosInsteadOfTheFilesEndAtOnceWithTheirMessage) {
  const struct {
    const char* name;
    std::string message;
  } cases[] = {{"dovrel4.dat", codec::Cp866("0ШИБКА: Не найден файл данных")},
               {"dovrel4.s3m", "MIDAS Error: Unable to open file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir / "dovrel4.dat", codec::BuildDataFile(SmallIssue()));
    std::filesystem::remove(dir / c.name);
    ASSERT_EQ(::mkfifo((dir / c.name).c_str(), 0600), 0);
    ChildOptions options;
    options.folder = dir.Path();
    options.environment = {{"DOVREL_HOST", "headless"}, {"DOVREL_CONSOLE", "cp866"}};
    options.boundMs = 20000;
    const ChildResult run = RunChild(kViewer, options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out << run.err;
  }
}

#if DOVREL_MODULES
// The dynamic loader lists every library it loads (LD_DEBUG); a run without
// a window or music must not pull in SDL2 and the fifty libraries behind
// it, nor libopenmpt and its decoders.
TEST_F(ViewerProgram, HeadlessRunWithoutMusicLoadsNoWindowOrMusicLibrary) {
  ChildOptions options = Headless("");
  options.environment["LD_DEBUG"] = "files";
  const ChildResult run = RunChild(kViewer, options);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("libpng"), std::string::npos) << "the loader's list is missing: " << run.err;
  EXPECT_EQ(run.err.find("libSDL2"), std::string::npos);
  EXPECT_EQ(run.err.find("libdovrel-sdl"), std::string::npos);
  EXPECT_EQ(run.err.find("libopenmpt"), std::string::npos);
}

// A viewer without its window module says so in one line, and what to do.
TEST_F(ViewerProgram, WithoutItsWindowModuleTheViewerSaysWhatIsMissing) {
  const std::filesystem::path lone = dir_ / "bin" / "dovrel";
  std::filesystem::create_directories(lone.parent_path());
  std::filesystem::copy_file(kViewer, lone);
  ChildOptions options;
  options.folder = dir_.Path();
  const ChildResult run = RunChild(lone.string(), options);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err.find("dovrel: cannot open a window: "), 0U) << run.err;
  EXPECT_NE(run.err.find("libdovrel-sdl.so"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}
#endif

}  // namespace
}  // namespace dovrel::testing
