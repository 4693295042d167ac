// The files the headless host reads and writes: the script must be a
// regular file, snapshots stay in their folder, a trace that cannot be
// written is reported and leaves nothing; and a long wait costs no time.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "host/ProgramEnd.h"
#include "host/headless/HeadlessHost.h"
#include "support/IssueFixtures.h"
#include "support/SmallDisk.h"

namespace dovrel::host::headless {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

struct ScriptCase {
  const char* name;
  std::function<std::string(const TempDir&)> make;  // the DOVREL_SCRIPT path
  std::string reason;
};

class ScriptFile : public ::testing::TestWithParam<ScriptCase> {};

// A folder once ran as an empty script, and /dev/zero or a FIFO hung.
TEST_P(ScriptFile, MustBeARegularFile) {
  const ScriptCase& c = GetParam();
  TempDir dir;
  HostSettings settings;
  settings.script = c.make(dir);
  try {
    HeadlessHost host(settings, HeadlessHost::ConsoleSink{});
    ADD_FAILURE() << "the script was accepted";
  } catch (const std::runtime_error& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find("cannot read the script file"), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ScriptFile,
    ::testing::Values(
        ScriptCase{"folder", [](const TempDir& d) { return d.Path().string(); }, "a folder"},
        ScriptCase{"fifo",
                   [](const TempDir& d) {
                     ::mkfifo((d / "p").c_str(), 0600);
                     return (d / "p").string();
                   },
                   "a FIFO"},
        ScriptCase{"endless_device", [](const TempDir&) { return std::string{"/dev/zero"}; }, "a device"},
        ScriptCase{"missing", [](const TempDir& d) { return (d / "none").string(); }, "No such file"}),
    [](const auto& param) { return std::string{param.param.name}; });

struct SnapCase {
  const char* name;
  std::function<void(const TempDir&)> prepare;  // inside the snapshot folder "snaps"
  std::string snap;                             // the step's NAME, relative to the snapshot folder
  bool written;
};

class SnapPlace : public ::testing::TestWithParam<SnapCase> {};

TEST_P(SnapPlace, StaysInItsFolderAndFollowsNoLinkAtTheEnd) {
  const SnapCase& c = GetParam();
  TempDir dir;
  fs::create_directory(dir / "snaps");
  std::ofstream(dir / "victim.idx") << "keep";
  c.prepare(dir);
  HostSettings settings;
  settings.snapsDir = (dir / "snaps").string();
  HeadlessHost host(settings, HeadlessHost::ConsoleSink{});
  host.AddScript("snap " + c.snap);
  ::testing::internal::CaptureStderr();
  bool stopped = false;
  try {
    host.KeyWaiting();
  } catch (const ProgramEnd&) {
    stopped = true;
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(stopped, !c.written) << err;
  std::ifstream victim(dir / "victim.idx");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "keep");
  if (!c.written) {
    EXPECT_NE(err.find("snap "), std::string::npos) << err;
    // All three or none: a refused .idx once left its .png behind.
    EXPECT_FALSE(fs::exists(dir / "snaps" / (c.snap + ".png"))) << "a picture without its indices";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, SnapPlace,
    ::testing::Values(
        SnapCase{"plain_name", [](const TempDir&) {}, "shot", true},
        SnapCase{"relative_to_the_folder",
                 [](const TempDir& d) { fs::create_directory(d / "snaps" / "sub"); }, "sub/shot", true},
        SnapCase{"out_by_dot_dot", [](const TempDir&) {}, "../victim", false},
        SnapCase{"absolute_elsewhere", [](const TempDir&) {}, "/tmp/dovrel-snap-elsewhere", false},
        SnapCase{"link_at_the_last_step",
                 [](const TempDir& d) { fs::create_symlink(d / "victim.idx", d / "snaps" / "v.idx"); }, "v",
                 false},
        SnapCase{"link_to_a_file_inside",
                 [](const TempDir& d) {
                   std::ofstream(d / "snaps" / "real.idx") << "x";
                   fs::create_symlink("real.idx", d / "snaps" / "w.idx");
                 },
                 "w", false}),
    [](const auto& param) { return std::string{param.param.name}; });

// A script line is echoed in the error with its control characters shown,
// so that it cannot retitle or reprogram the terminal, and cut when long.
TEST(ScriptEcho, ControlCharactersAreShownEscaped) {
  HeadlessHost host(HostSettings{}, HeadlessHost::ConsoleSink{});
  try {
    host.AddScript("key \x1b]2;owned\x07" + std::string(300, 'x'));
    ADD_FAILURE() << "the step was accepted";
  } catch (const std::runtime_error& error) {
    const std::string text = error.what();
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_NE(text.find("'key \\x1b]2;owned\\x07xxx"), std::string::npos) << text;
    EXPECT_NE(text.find("x...'"), std::string::npos) << text;
    EXPECT_LT(text.size(), 500U) << text;  // echoed twice: in the reason and as the line
  }
}

// 49.7 days of waiting: time jumps over all but the wait's last minute.
TEST(HeadlessWait, TheLongestWaitEndsAtItsTimeWithoutPollingEveryMillisecond) {
  HostSettings settings;
  HeadlessHost host(settings, HeadlessHost::ConsoleSink{});
  const uint64_t start = host.VirtualMs();
  host.AddScript("wait 4294967295");
  int polls = 0;
  while (!host.QuitRequested() && polls < 200000) {
    host.KeyWaiting();
    ++polls;
  }
  EXPECT_TRUE(host.QuitRequested());
  EXPECT_LT(polls, 100000);
  EXPECT_EQ(host.VirtualMs() - start, 4294967295ULL + 1);  // 1 ms to begin the wait, as any wait
}

// A full disk: the failure is said on standard error and no partial trace
// is left under the name.
TEST(HeadlessTrace, AFullDiskIsReportedAndLeavesNoPartialTrace) {
  TempDir dir;
  const testing::SmallDisk disk(dir / "disk");
  if (!disk.Mounted()) {
    GTEST_SKIP() << "a small tmpfs needs root";
  }
  HostSettings settings;
  settings.trace = (disk / "trace.txt").string();
  ::testing::internal::CaptureStderr();
  {
    HeadlessHost host(settings, HeadlessHost::ConsoleSink{});
    for (int i = 0; i < 20000; ++i) {
      host.Delay(1);
    }
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("trace.txt (DOVREL_TRACE) is lost: cannot write: No space left"), std::string::npos)
      << err;
  EXPECT_TRUE(fs::is_empty(disk.Path()));
}

// A full disk during a snap: the picture (a black frame: a few hundred
// bytes) fits, its 307200 indices do not; none of the three is left.
TEST(HeadlessSnap, AFullDiskLeavesNoneOfTheThreeFiles) {
  TempDir dir;
  const testing::SmallDisk disk(dir / "disk");
  if (!disk.Mounted()) {
    GTEST_SKIP() << "a small tmpfs needs root";
  }
  HostSettings settings;
  settings.snapsDir = disk.Path().string();
  HeadlessHost host(settings, HeadlessHost::ConsoleSink{});
  host.AddScript("snap shot");
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(host.KeyWaiting(), ProgramEnd);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("shot.idx: cannot write: No space left"), std::string::npos) << err;
  EXPECT_TRUE(fs::is_empty(disk.Path()));
}

}  // namespace
}  // namespace dovrel::host::headless
