// The built viewer playing a module through the SDL host, with SDL's disk
// audio driver writing what would reach the sound card to a file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "authoring/IssueBuilder.h"
#include "authoring/S3mWriter.h"
#include "programs/ChildProcess.h"
#include "support/ExampleSong.h"
#include "support/IssueFixtures.h"

namespace dovrel::testing {
namespace {

struct Played {
  ChildResult run;
  std::vector<uint8_t> audio;
  bool written = false;
};

Played PlayFor2Seconds(const TempDir& dir, const std::vector<std::string>& arguments) {
  const std::filesystem::path audio = dir / "audio.raw";
  std::filesystem::remove(audio);
  ChildOptions options;
  options.folder = dir.Path();
  options.arguments = arguments;
  options.environment = {{"SDL_VIDEODRIVER", "offscreen"},
                         {"SDL_RENDER_DRIVER", "software"},
                         {"SDL_FRAMEBUFFER_ACCELERATION", "0"},
                         {"SDL_AUDIODRIVER", "disk"},
                         {"SDL_DISKAUDIOFILE", audio.string()}};
  options.interruptAfterMs = 2000;
  options.boundMs = 20000;
  Played played;
  played.run = RunChild(DOVREL_BINARY, options);
  played.written = std::filesystem::exists(audio);
  if (played.written) {
    std::ifstream in(audio, std::ios::binary);
    played.audio.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return played;
}

bool NotSilent16(const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto sample = static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (sample > 64 || sample < -64) {
      return true;
    }
  }
  return false;
}

class MusicProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(dir_ / "dovrel4.dat", authoring::BuildDataFile(SmallIssue()));
    WriteBytes(dir_ / "dovrel4.s3m", authoring::s3m::WriteS3m(testing::ExampleSong()));
  }
  TempDir dir_;
};

TEST_F(MusicProgram, DefaultSettingsWriteMusicThatIsNotSilence) {
  const Played played = PlayFor2Seconds(dir_, {});
  if (played.run.err.find("cannot open the window") != std::string::npos) {
    GTEST_SKIP() << "SDL's offscreen driver is not available: " << played.run.err;
  }
  EXPECT_EQ(played.run.exitCode, 0) << played.run.err;
  ASSERT_TRUE(played.written) << played.run.err;
  EXPECT_TRUE(NotSilent16(played.audio));
}

// ALSA with a configuration that names no device, as on a machine without
// a sound card: its library's own messages stay out of standard error, and
// the one line left is the viewer's.
TEST_F(MusicProgram, WithoutAnAudioDeviceOneLineSaysSo) {
  WriteBytes(dir_ / "no-cards.conf", std::vector<uint8_t>{});
  ChildOptions options;
  options.folder = dir_.Path();
  options.environment = {{"SDL_VIDEODRIVER", "offscreen"},
                         {"SDL_RENDER_DRIVER", "software"},
                         {"SDL_FRAMEBUFFER_ACCELERATION", "0"},
                         {"SDL_AUDIODRIVER", "alsa"},
                         {"ALSA_CONFIG_PATH", (dir_ / "no-cards.conf").string()}};
  options.interruptAfterMs = 1500;
  options.boundMs = 20000;
  const ChildResult run = RunChild(DOVREL_BINARY, options);
  if (run.err.find("cannot open the window") != std::string::npos) {
    GTEST_SKIP() << "SDL's offscreen driver is not available: " << run.err;
  }
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.err.starts_with("dovrel: ")) << run.err;
  EXPECT_NE(run.err.find("audio output"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

TEST_F(MusicProgram, NoSoundDeviceWritesNothing) {
  const Played played = PlayFor2Seconds(dir_, {"-s5"});
  EXPECT_EQ(played.run.exitCode, 0) << played.run.err;
  EXPECT_TRUE(!played.written || played.audio.empty());
}

TEST_F(MusicProgram, RateAndFormatOptionsShapeTheOutput) {
  // The same time of 44100 Hz 16-bit stereo and of 11025 Hz 8-bit mono: the
  // second writes a sixteenth as many bytes. The bounds are wide, since both
  // runs' lengths are wall-clock.
  const Played full = PlayFor2Seconds(dir_, {"-m44100", "-o1s"});
  const Played small = PlayFor2Seconds(dir_, {"-m11025", "-o8m"});
  ASSERT_TRUE(full.written && small.written) << full.run.err << small.run.err;
  ASSERT_FALSE(full.audio.empty());
  const double ratio = static_cast<double>(small.audio.size()) / static_cast<double>(full.audio.size());
  EXPECT_GT(ratio, 1.0 / 40);
  EXPECT_LT(ratio, 1.0 / 6);
  // 8-bit output is unsigned: silence is 80h, and music moves away from it.
  EXPECT_TRUE(
      std::any_of(small.audio.begin(), small.audio.end(), [](uint8_t b) { return b < 0x70 || b > 0x90; }));
}

}  // namespace
}  // namespace dovrel::testing
