// DOVREL_RECORD: a recording that cannot be written is said so on standard
// error, and never left half-written under its name.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/Recorder.h"
#include "support/IssueFixtures.h"
#include "support/SmallDisk.h"

namespace dovrel::host::sdl {
namespace {

namespace fs = std::filesystem;

// Opens recorders on a folder, a good path and a full disk, then checks standard error and what is
// left on disk. Errors may surface as late as the recorder's destruction, so the tests that write
// look at the result after the recorder's scope has closed.
TEST(RecordingFile, AFolderCannotTakeTheRecording) {
  testing::TempDir dir;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Recorder::Open(dir.Path().string()), nullptr);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("cannot write the recording"), std::string::npos) << err;
  EXPECT_NE(err.find("is a folder"), std::string::npos) << err;
}

TEST(RecordingFile, IsPutInPlaceWholeWhenTheSessionEnds) {
  testing::TempDir dir;
  const fs::path path = dir / "session.txt";
  {
    // The recorder lives in its own block because its destruction is what puts the file in place;
    // reading earlier would find nothing under the name.
    const auto recorder = Recorder::Open(path.string());
    ASSERT_NE(recorder, nullptr);
    recorder->Move(5, 10, 20);
    EXPECT_FALSE(fs::exists(path)) << "only a whole recording goes under the name";
  }
  std::ifstream in(path);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_NE(text.find("wait 5\nmove 10 20\n"), std::string::npos) << text;
}

TEST(RecordingFile, AFullDiskIsReportedAndLeavesNoFile) {
  testing::TempDir dir;
  const testing::SmallDisk disk(dir / "disk");
  if (!disk.Mounted()) {
    GTEST_SKIP() << "a small tmpfs needs root";
  }
  ::testing::internal::CaptureStderr();
  {
    const auto recorder = Recorder::Open((disk / "session.txt").string());
    ASSERT_NE(recorder, nullptr);
    // Enough moves to outgrow the small disk. The loop goes on after the first failed write, so a
    // repeated message would show up below.
    for (int i = 0; i < 10000; ++i) {
      recorder->Move(static_cast<uint64_t>(i), 100, 200);
    }
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("session.txt is lost: cannot write: No space left"), std::string::npos) << err;
  // The second search starts one character past the first hit, so it finds only a repeat.
  EXPECT_EQ(err.find("is lost", err.find("is lost") + 1), std::string::npos)
      << "said more than once: " << err;
  EXPECT_TRUE(fs::is_empty(disk.Path()));
}

}  // namespace
}  // namespace dovrel::host::sdl
