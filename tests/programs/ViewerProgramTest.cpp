// The built dovrel binary, run as a user runs it: in a folder with the data
// file, on the headless host with a script and on the SDL host with SDL's
// offscreen video driver.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "authoring/IssueBuilder.h"
#include "authoring/S3mWriter.h"
#include "codec/Cp866.h"
#include "programs/ChildProcess.h"
#include "support/ClosedPipe.h"
#include "support/ExampleSong.h"
#include "support/IssueFixtures.h"

namespace dovrel::testing {
namespace {

constexpr const char* kViewer = DOVREL_BINARY;

void WriteText(const std::filesystem::path& file, const std::string& text) {
  // The stream is a temporary that closes at the end of the statement, so the text is in the file
  // before a child starts. An existing file is replaced.
  std::ofstream(file) << text;
}

// A window on SDL's offscreen driver, with no sound device.
std::map<std::string, std::string> WindowEnvironment() {
  // RunChild passes DISPLAY on, so the video driver is named outright; otherwise SDL could open a
  // real window on the desktop.
  return {{"SDL_VIDEODRIVER", "offscreen"},
          {"SDL_RENDER_DRIVER", "software"},
          {"SDL_FRAMEBUFFER_ACCELERATION", "0"},
          {"SDL_AUDIODRIVER", "dummy"}};
}

// Whether this machine's SDL could not open the offscreen window at all.
bool NoOffscreenWindow(const ChildResult& run) {
  // Recognised by the wording of the message: if the viewer's text changes, these tests fail where
  // they now skip.
  return run.err.find("cannot open the window") != std::string::npos;
}

class ViewerProgram : public ::testing::Test {
 protected:
  void SetUp() override { WriteBytes(dir_ / "dovrel4.dat", authoring::BuildDataFile(SmallIssue())); }

  // Every call writes the same script.txt, so a run must finish before the next call: the later
  // script replaces the earlier one.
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
  // Compared as a prefix, so the title must be the very first output, while the credits may stand
  // anywhere. Both are in CP866, as Headless sets the console.
  const std::string head = "\r\n" + codec::Cp866("Журнал \"Сквол\" Выпуск #4 от 31.12.96") + "\r\n";
  EXPECT_EQ(run.out.substr(0, head.size()), head);
  EXPECT_NE(run.out.find(codec::Cp866("Программирование: Kelvaro")), std::string::npos);
  // RunChild has already waited for the child, so the trace is complete. The two searches show
  // that both lines are there, not their order.
  std::ifstream trace(dir_ / "trace.txt");
  const std::string traced((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
  EXPECT_NE(traced.find(" mode 0x101\n"), std::string::npos);
  EXPECT_NE(traced.find(" textmode\n"), std::string::npos);
}

TEST_F(ViewerProgram, ConsoleIsUtf8ByDefault) {
  ChildOptions options = Headless("");
  // Headless asks for cp866, so the setting has to be taken out again to reach the default.
  options.environment.erase("DOVREL_CONSOLE");
  options.arguments = {"/sound"};
  const ChildResult run = RunChild(kViewer, options);
  EXPECT_EQ(run.exitCode, 0);
  // The line feeds directly around the title show that this output has no carriage returns, unlike
  // the CP866 one.
  EXPECT_NE(run.out.find("\nЖурнал \"Сквол\" Выпуск #4 от 31.12.96\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" Использование: dovrel.exe <параметры>\n"), std::string::npos);
}

TEST_F(ViewerProgram, NoXmsExitsTwo) {
  ChildOptions options = Headless("");
  options.environment["DOVREL_XMS_KB"] = "0";
  const ChildResult run = RunChild(kViewer, options);
  EXPECT_EQ(run.exitCode, 2);
  // The message begins with the digit 0 and not the letter, and it must be the last thing printed.
  EXPECT_TRUE(run.out.ends_with(codec::Cp866("0ШИБКА: нету XMS'а :-(") + "\r\n"));
}

TEST_F(ViewerProgram, MalformedSettingOrScriptIsReportedOnStandardError) {
  ChildOptions badScript = Headless("jump 1 2\n");
  const ChildResult script = RunChild(kViewer, badScript);
  EXPECT_EQ(script.exitCode, 2);
  EXPECT_NE(script.err.find("line 1"), std::string::npos) << script.err;

  // This also replaces the bad script with an empty one, so the time is the one fault left: hour
  // 25 is past 23.
  ChildOptions badTime = Headless("");
  badTime.environment["DOVREL_TIME"] = "25:00";
  const ChildResult time = RunChild(kViewer, badTime);
  EXPECT_EQ(time.exitCode, 2);
  EXPECT_NE(time.err.find("DOVREL_TIME"), std::string::npos) << time.err;
}

TEST_F(ViewerProgram, HelpAndVersionAloneNeedNoIssue) {
  for (const char* asked : {"--help", "-h", "--version"}) {
    ChildOptions options = Headless("");
    options.folder = std::filesystem::temp_directory_path();
    options.arguments = {asked};
    const ChildResult run = RunChild(kViewer, options);
    EXPECT_EQ(run.exitCode, 0) << asked;
    EXPECT_TRUE(run.out.starts_with(std::string(asked) == "--version" ? "dovrel " : "Usage: dovrel [ISSUE]"))
        << asked << ": " << run.out;
    EXPECT_EQ(run.err, "") << asked;
    if (std::string(asked) == "--version") {
      EXPECT_EQ(run.out, "dovrel " + std::string(DOVREL_PROJECT_VERSION) + "\n");
    } else {
      // Pointers an installed system can follow: the manual pages and the
      // installed example, not the source tree's README.
      EXPECT_NE(run.out.find("man dovrel"), std::string::npos) << run.out;
      EXPECT_NE(run.out.find("/share/doc/dovrel/examples/dovrel.conf"), std::string::npos) << run.out;
      EXPECT_EQ(run.out.find("README"), std::string::npos) << run.out;
    }
  }
}

TEST_F(ViewerProgram, FirstParameterNamesTheIssue) {
  const TempDir elsewhere;
  // The issue may be named by its folder or by the data file itself. The run starts in another,
  // empty folder, so nothing but the parameter can lead to it.
  for (const std::string& named : {dir_.Path().string(), (dir_ / "dovrel4.dat").string()}) {
    ChildOptions options = Headless("");
    options.folder = elsewhere.Path();
    options.arguments = {named, "-s5"};
    const ChildResult run = RunChild(kViewer, options);
    EXPECT_EQ(run.exitCode, 0) << named << run.err;
    EXPECT_NE(run.out.find(codec::Cp866("Программирование: Kelvaro")), std::string::npos) << named << run.out;
  }
}

// An issue as a DOS archive holds it, opened by its folder and by its data
// file's path (in either case); a path that names nothing ends before the
// magazine starts, with one line naming it.
TEST_F(ViewerProgram, FirstParameterInAnyCaseOrNamingNothing) {
  const TempDir dos;
  WriteBytes(dos / "DOVREL4.DAT", authoring::BuildDataFile(SmallIssue()));
  struct Case {
    std::string named;
    int exitCode;
    std::string err;  // all of standard error
  };
  const std::string missing = (dos / "nowhere" / "folder").string();
  const std::vector<Case> cases = {{dos.Path().string(), 0, ""},
                                   {(dos / "DOVREL4.DAT").string(), 0, ""},
                                   {(dos / "dovrel4.dat").string(), 0, ""},
                                   {missing, 2,
                                    "dovrel: " + missing +
                                        ": no such file or folder; the first parameter names the issue's "
                                        "folder or its data file dovrel4.dat\n"},
                                   {"README.dat", 2,
                                    "dovrel: README.dat: no such file or folder; the first parameter names "
                                    "the issue's folder or its data file "
                                    "dovrel4.dat\n"}};
  for (const Case& c : cases) {
    ChildOptions options = Headless("");
    options.folder = dos.Path();
    options.arguments = {c.named, "-s5"};
    const ChildResult run = RunChild(kViewer, options);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.named << run.err;
    EXPECT_EQ(run.err, c.err) << c.named;
    EXPECT_EQ(run.out.find(codec::Cp866("Программирование: Kelvaro")) != std::string::npos, c.exitCode == 0)
        << c.named << run.out;
  }
}

TEST_F(ViewerProgram, MissingDataFileSaysWhereItLookedOnStandardError) {
  const TempDir empty;
  std::filesystem::create_directory(empty / "folder");
  // A folder under the data file's name exists but cannot be read as a file, which must give a
  // different message from a missing one.
  std::filesystem::create_directory(empty / "folder" / "dovrel4.dat");
  struct Case {
    std::filesystem::path folder;
    std::vector<std::string> arguments;
    std::string err;
  };
  // The texts are prefixes, and the first stops in mid-sentence to leave its advice free. The
  // second case passes the relative "folder" and expects the full path in the message.
  const std::vector<Case> cases = {
      {empty.Path(),
       {},
       "dovrel: no dovrel4.dat in " + empty.Path().string() + "; start dovrel in the issue's"},
      {empty.Path(),
       {"folder"},
       "dovrel: cannot read the data file " + (empty / "folder/dovrel4.dat").string() +
           ": is a folder, not a regular file\n"}};
  for (const Case& c : cases) {
    ChildOptions options = Headless("");
    options.folder = c.folder;
    options.arguments = c.arguments;
    const ChildResult run = RunChild(kViewer, options);
    EXPECT_EQ(run.exitCode, 0);
    // The magazine's own message is untouched on standard output.
    EXPECT_TRUE(run.out.ends_with("\r\n" + codec::Cp866("0ШИБКА: Не найден файл данных") + "\r\n"))
        << run.out;
    EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
    // A single line feed means the whole complaint is one line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

TEST_F(ViewerProgram, TheWindowReadsTheSettingsFileAndNamesItsBadLines) {
  const TempDir config;
  std::filesystem::create_directories(config / "dovrel");
  WriteText(
      config / "dovrel" / "dovrel.conf",
      "[dovrel]\n; kept by hand\nscale = fit\nvolume = 99\n[other]\nvolume = 1\n[dovrel]\nfullscreen\n");
  ChildOptions options;
  options.folder = dir_.Path();
  options.environment = WindowEnvironment();
  options.environment["XDG_CONFIG_HOME"] = config.Path().string();
  options.interruptAfterMs = 1500;
  options.boundMs = 20000;
  const ChildResult run = RunChild(kViewer, options);
  if (NoOffscreenWindow(run)) {
    GTEST_SKIP() << "SDL's offscreen driver is not available here: " << run.err;
  }
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string file = (config / "dovrel" / "dovrel.conf").string();
  // In the file's order, whichever step of the reading found each.
  EXPECT_EQ(run.err,
            "dovrel: " + file +
                " line 4: volume must be a volume step from 0 to 16, got '99'; the default is used\n" +
                "dovrel: " + file + " line 5: the section [other] is not dovrel's; its lines are skipped\n" +
                "dovrel: " + file + " line 8: not a 'key = value' line, ignored\n");

  // A scripted run never reads it.
  ChildOptions headless = Headless("");
  headless.environment["XDG_CONFIG_HOME"] = config.Path().string();
  EXPECT_EQ(RunChild(kViewer, headless).err, "");
}

TEST_F(ViewerProgram, SdlHostOpensAndInterruptEndsWithTheCredits) {
  ChildOptions options;
  options.folder = dir_.Path();
  options.environment = WindowEnvironment();
  // The window would stay open, so the interrupt ends the run. A child that died of the signal
  // would give -1, so the 0 below shows that the viewer handled it. One that hangs is killed at 20
  // seconds and gives -1 too.
  options.interruptAfterMs = 1500;
  options.boundMs = 20000;
  const ChildResult run = RunChild(kViewer, options);
  if (NoOffscreenWindow(run)) {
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
    WriteBytes(dir / "dovrel4.dat", authoring::BuildDataFile(SmallIssue()));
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

// Behind `| head -c1` the viewer once died of SIGPIPE at its first write
// after head had gone, leaving its trace as a .partial: now the run goes on
// to its end, puts the trace in place and says what was lost.
TEST_F(ViewerProgram, AClosedPipeAsOutputIsReportedAndTheTraceKept) {
  WriteText(dir_ / "script.txt", "click left\n");
  const std::string viewer = std::string{"cd '"} + dir_.Path().string() +
                             "' && DOVREL_HOST=headless DOVREL_SCRIPT=script.txt DOVREL_TRACE=trace.txt '" +
                             kViewer + "' 2>err.txt";
  const int status = std::system(WithClosedPipeAsOutput(dir_.Path(), viewer).c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream err(dir_ / "err.txt");
  const std::string said((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_NE(said.find("dovrel: cannot write the standard output: Broken pipe"), std::string::npos) << said;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "trace.txt"));
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    EXPECT_NE(entry.path().extension(), ".partial") << entry.path() << " left behind";
  }
}

// A run killed while tracing leaves ".trace.txt.PID.0.partial"; the next
// run that traces into the same file removes it, but never the partial
// trace of a run still going.
TEST_F(ViewerProgram, ATraceLeftByAKilledRunIsRemovedByTheNext) {
  const pid_t ended = ::fork();
  if (ended == 0) {
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(ended, &status, 0);
  const std::filesystem::path killed = dir_ / (".trace.txt." + std::to_string(ended) + ".0.partial");
  const std::filesystem::path running = dir_ / (".trace.txt." + std::to_string(::getpid()) + ".0.partial");
  WriteText(killed, "0 half a trace\n");
  WriteText(running, "0 a trace being written\n");
  const ChildResult run = RunChild(kViewer, Headless("click left\n"));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(std::filesystem::exists(killed));
  EXPECT_TRUE(std::filesystem::exists(running));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "trace.txt"));
}

#if DOVREL_MODULES
// Runs that end before the magazine needs the window or the music.
struct EarlyEnd {
  std::string name;
  bool window = false;  // on the window host (the default), else headless
  std::map<std::string, std::string> environment;
  std::vector<std::string> arguments;
  bool dataFile = true;
  int exitCode = 0;
};

// GoogleTest finds this by the type's namespace and prints the name in its messages in place of
// the raw bytes.
void PrintTo(const EarlyEnd& run, std::ostream* out) {
  *out << run.name;
}

// ViewerProgram is already a test class, so the parameter comes through the interface alone;
// TestWithParam would bring in a second test base.
class ViewerEarlyEnd : public ViewerProgram, public ::testing::WithParamInterface<EarlyEnd> {
 protected:
  ChildOptions Options() {
    const EarlyEnd& run = GetParam();
    ChildOptions options = run.window ? ChildOptions{} : Headless("");
    if (run.window) {
      options.environment = WindowEnvironment();
    }
    options.folder = run.dataFile ? dir_.Path() : empty_.Path();
    options.arguments = run.arguments;
    // insert keeps a key that is already there, so a row can add settings but cannot override
    // those of its host.
    options.environment.insert(run.environment.begin(), run.environment.end());
    return options;
  }

  TempDir empty_;
};

// The dynamic loader lists every library it loads (LD_DEBUG); a run without
// a window or music must not pull in SDL2 and the fifty libraries behind
// it, nor libopenmpt and its decoders.
TEST_P(ViewerEarlyEnd, LoadsNoWindowOrMusicLibrary) {
  ChildOptions options = Options();
  options.environment["LD_DEBUG"] = "files";
  const ChildResult run = RunChild(kViewer, options);
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
  // Proves that the loader's list was written at all; without it the three absences below would
  // pass on an empty error stream.
  EXPECT_NE(run.err.find("libpng"), std::string::npos) << "the loader's list is missing: " << run.err;
  EXPECT_EQ(run.err.find("libSDL2"), std::string::npos);
  EXPECT_EQ(run.err.find("libdovrel-sdl"), std::string::npos);
  EXPECT_EQ(run.err.find("libopenmpt"), std::string::npos);
}

// Before its window opens, the window host's terminal says what the
// headless host's says.
class WindowEarlyEnd : public ViewerEarlyEnd {};

TEST_P(WindowEarlyEnd, PrintsWhatTheHeadlessHostPrints) {
  ChildOptions headless = Options();
  // The one difference between the two runs. The SDL settings stay in both, and the headless run
  // supplies the expected text, so no wording is fixed here.
  headless.environment["DOVREL_HOST"] = "headless";
  const ChildResult window = RunChild(kViewer, Options());
  const ChildResult expected = RunChild(kViewer, headless);
  EXPECT_EQ(window.exitCode, expected.exitCode);
  EXPECT_EQ(window.out, expected.out);
  EXPECT_EQ(window.err, expected.err);
}

// The values follow the fields: name, window, environment, arguments, data file, exit code. Having
// no XMS ends with 2, while a missing data file ends with 0.
std::vector<EarlyEnd> WindowEarlyEnds() {
  return {
      {"WindowRunWithoutXms", true, {{"DOVREL_XMS_KB", "0"}}, {}, true, 2},
      {"WindowRunWithoutDataFile", true, {}, {}, false, 0},
      {"WindowRunShowingTheSoundUsage", true, {}, {"/sound"}, true, 0},
  };
}

// The library test takes the window rows as well, four in all, since the window host must also end
// these runs without loading SDL.
std::vector<EarlyEnd> EarlyEnds() {
  std::vector<EarlyEnd> runs = {{"HeadlessRunWithoutMusic", false, {}, {}, true, 0}};
  for (const EarlyEnd& run : WindowEarlyEnds()) {
    runs.push_back(run);
  }
  return runs;
}

// GoogleTest accepts letters, digits and underscores in these names and needs them unique, so each
// row's name has to keep to that.
std::string RowName(const ::testing::TestParamInfo<EarlyEnd>& row) {
  return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(BeforeTheModeSet, ViewerEarlyEnd, ::testing::ValuesIn(EarlyEnds()), RowName);
// A headless row would compare the headless host with itself, so this suite takes the window rows
// alone.
INSTANTIATE_TEST_SUITE_P(BeforeTheModeSet, WindowEarlyEnd, ::testing::ValuesIn(WindowEarlyEnds()), RowName);

// Ctrl+C in the loading pause, before the window host is loaded, still
// unwinds through the window into the credits.
TEST_F(ViewerProgram, InterruptBeforeTheWindowOpensEndsWithTheCredits) {
  ChildOptions options;
  options.folder = dir_.Path();
  options.environment = WindowEnvironment();
  // Waiting for the text and not for a time puts the signal in the pause on a slow machine as well
  // as a fast one. The text is UTF-8, the console's default.
  options.interruptOnOutput = "Ждите, счас запустим";
  options.boundMs = 20000;
  const ChildResult run = RunChild(kViewer, options);
  if (NoOffscreenWindow(run)) {
    GTEST_SKIP() << "SDL's offscreen driver is not available here: " << run.err;
  }
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Программирование: Kelvaro"), std::string::npos) << run.out << run.err;
}

// A module that is not the whole file, or not a file: a FIFO once blocked
// the viewer for ever, a file cut short (and a library it needs, cut short on
// LD_LIBRARY_PATH) killed it with SIGBUS and no word. Each is now a module
// that did not load, named with what is wrong: no window (exit 2), or no
// music (the magazine goes on in silence).
struct ModuleFault {
  std::string name;
  std::string module;  // the file damaged beside a copy of the viewer, or lib/libopenmpt.so.0
  bool fifo = false;   // a FIFO in its place, else its first 4096 bytes
  bool window = false;
  int exitCode = 0;
  std::string message;  // in standard error
};

std::string FaultName(const ::testing::TestParamInfo<ModuleFault>& row) {
  return row.param.name;
}

// The file the dynamic loader finds for `name` here.
std::filesystem::path LoadedLibrary(const char* name) {
  void* library = ::dlopen(name, RTLD_LAZY | RTLD_LOCAL);
  link_map* map = nullptr;
  if (library == nullptr || ::dlinfo(library, RTLD_DI_LINKMAP, &map) != 0) {
    return {};
  }
  return map->l_name;
}

class DamagedModule : public ViewerProgram, public ::testing::WithParamInterface<ModuleFault> {};

TEST_P(DamagedModule, IsAModuleThatDidNotLoadAndSaysWhy) {
  const ModuleFault& c = GetParam();
  const std::filesystem::path built = std::filesystem::path(kViewer).parent_path();
  std::filesystem::create_directories(dir_ / "bin");
  std::filesystem::create_directories(dir_ / "lib");
  for (const char* file : {"dovrel", "libdovrel-sdl.so", "libdovrel-openmpt.so"}) {
    std::filesystem::copy_file(built / file, dir_ / "bin" / file);
  }
  const std::filesystem::path original =
      c.module == "lib/libopenmpt.so.0" ? LoadedLibrary("libopenmpt.so.0") : built / c.module;
  ASSERT_FALSE(original.empty()) << "libopenmpt.so.0 is not installed";
  const std::filesystem::path damaged =
      c.module.starts_with("lib/") ? dir_ / c.module : dir_ / "bin" / c.module;
  std::filesystem::remove(damaged);
  if (c.fifo) {
    ASSERT_EQ(::mkfifo(damaged.c_str(), 0600), 0);
  } else {
    std::ifstream in(original, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(damaged, std::ios::binary) << head;
  }
  WriteBytes(dir_ / "dovrel4.s3m", authoring::s3m::WriteS3m(testing::ExampleSong()));
  ChildOptions options = c.window ? ChildOptions{} : Headless("click left\nwait 2000\n");
  options.folder = dir_.Path();
  if (c.window) {
    options.environment = WindowEnvironment();
  }
  options.environment["LD_LIBRARY_PATH"] = (dir_ / "lib").string();
  options.boundMs = 20000;
  const ChildResult run = RunChild((dir_ / "bin/dovrel").string(), options);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  if (!c.window) {
    EXPECT_NE(run.out.find(codec::Cp866("Программирование: Kelvaro")), std::string::npos) << "no credits";
    EXPECT_EQ(run.err.find("dovrel: no music: "), 0U) << run.err;
  } else {
    EXPECT_EQ(run.err.find("dovrel: cannot open a window: "), 0U) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modules, DamagedModule,
    ::testing::Values(ModuleFault{"WindowModuleCutShort", "libdovrel-sdl.so", false, true, 2,
                                  "/bin/libdovrel-sdl.so is cut short: 4096 bytes"},
                      ModuleFault{"WindowModuleIsAFifo", "libdovrel-sdl.so", true, true, 2,
                                  "/bin/libdovrel-sdl.so is a FIFO, not a regular file"},
                      ModuleFault{"MusicModuleCutShort", "libdovrel-openmpt.so", false, false, 0,
                                  "/bin/libdovrel-openmpt.so is cut short: 4096 bytes"},
                      ModuleFault{"MusicModuleIsAFifo", "libdovrel-openmpt.so", true, false, 0,
                                  "/bin/libdovrel-openmpt.so is a FIFO, not a regular file"},
                      ModuleFault{"LibopenmptCutShortOnTheLibraryPath", "lib/libopenmpt.so.0", false, false,
                                  0, "/lib/libopenmpt.so.0 is cut short: 4096 bytes"}),
    FaultName);

// A viewer without its window module says so in one line, and what to do.
TEST_F(ViewerProgram, WithoutItsWindowModuleTheViewerSaysWhatIsMissing) {
  const std::filesystem::path lone = dir_ / "bin" / "dovrel";
  std::filesystem::create_directories(lone.parent_path());
  // Copies the binary alone, so its new folder holds no window module. With no environment given,
  // the viewer takes the window host by default.
  std::filesystem::copy_file(kViewer, lone);
  ChildOptions options;
  options.folder = dir_.Path();
  const ChildResult run = RunChild(lone.string(), options);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err.find("dovrel: cannot open a window: "), 0U) << run.err;
  EXPECT_NE(run.err.find("libdovrel-sdl.so"), std::string::npos) << run.err;
  // The first line feed is also the last character, so the message is exactly one line.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}
#endif

}  // namespace
}  // namespace dovrel::testing
