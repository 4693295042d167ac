/*
 * Runs the music component against a fake host whose output the tests pull by hand, so that what
 * would be heard can be measured as bytes. A test starts the music from option strings and a
 * module file, or step by step, then pulls audio and judges it by its peaks. Failures arrive as
 * MusicFailure exceptions, after which the component must have closed the output and dropped the
 * module. The last tests pass the S3M writer's modules to the real player and play on the headless
 * host's virtual clock.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FakeAudioHost.h"
#include "authoring/S3mWriter.h"
#include "driver/Music.h"
#include "host/headless/HeadlessHost.h"
#include "support/ExampleSong.h"

namespace dovrel::driver {
namespace {

namespace s3m = authoring::s3m;
using testing::FakeAudioHost;
using testing::TempFile;
using Parameters = std::vector<std::string>;

// Answers that no variable is set, so the environment of the machine running the tests can't
// change the chosen settings.
host::EnvironmentLookup NoEnvironment() {
  return [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
}

std::vector<uint8_t> ExampleModule() {
  return s3m::WriteS3m(dovrel::testing::ExampleSong());
}

// The peak distance from silence of each channel of interleaved audio.
std::vector<int> Peaks(const std::vector<uint8_t>& audio, const host::AudioFormat& format) {
  std::vector<int> peaks(static_cast<size_t>(format.channels), 0);
  const size_t bytes = format.bits == 8 ? 1 : 2;
  // Whole frames only: the division drops a partial frame at the end, so 5 bytes of 8-bit stereo
  // count as 2 frames. The format must have at least one channel, or this divides by zero.
  const size_t frames = audio.size() / (bytes * peaks.size());
  for (size_t frame = 0; frame < frames; ++frame) {
    for (size_t channel = 0; channel < peaks.size(); ++channel) {
      // Byte position of the sample: frame 3, channel 1 of 16-bit stereo is (3 * 2 + 1) * 2 = 14.
      const size_t at = (frame * peaks.size() + channel) * bytes;
      int value = 0;
      if (bytes == 1) {
        // 8-bit samples are unsigned with silence at 128, so a byte of 0 is a peak of 128.
        value = audio[at] - 128;
      } else {
        int16_t sample = 0;
        // Copied rather than cast, as a byte buffer may not be read through an int16_t pointer.
        std::memcpy(&sample, &audio[at], 2);
        // The division cuts towards zero, so 16-bit samples from -255 to 255 count as silence.
        value = sample / 256;  // on the 8-bit scale
      }
      peaks[channel] = std::max(peaks[channel], std::abs(value));
    }
  }
  return peaks;
}

// True only if no channel leaves zero on the 8-bit scale; audio without a single whole frame is
// silent as well.
bool Silent(const std::vector<uint8_t>& audio, const host::AudioFormat& format) {
  for (const int peak : Peaks(audio, format)) {
    if (peak != 0) {
      return false;
    }
  }
  return true;
}

class MusicTest : public ::testing::Test {
 protected:
  // Outlives the Music object that a test makes on its stack, whose destructor still closes the
  // output through this host.
  FakeAudioHost host_;
  TempFile module_{"example.s3m", ExampleModule()};
};

// Options and the format the host should be asked for: rate, channels, bits.
struct FormatCase {
  std::vector<std::string> parameters;
  host::AudioFormat expected;
};

TEST_F(MusicTest, RendersTheModuleInTheChosenFormat) {
  const std::vector<FormatCase> cases = {
      {{}, {44100, 2, 16}},
      {{"-s4"}, {44100, 2, 16}},
      {{"-s1", "-om"}, {44100, 1, 16}},
      {{"-o8"}, {44100, 2, 8}},
      {{"-o8m", "-m22050"}, {22050, 1, 8}},
      {{"-o8s1", "-m48000"}, {48000, 2, 16}},
      {{"-m0"}, {44100, 2, 16}},    // 0 is the default rate
      {{"-m4000"}, {8000, 2, 16}},  // raised to the lowest rate the player renders
      {{"-m65535"}, {65535, 2, 16}},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.parameters.empty() ? std::string("no options") : c.parameters[0]);
    // A new host for each case, so no format is left from the case before; it is declared ahead of
    // the Music that refers to it and so destroyed after it.
    FakeAudioHost host;
    Music music(host);
    // An empty answer means the music started; failures come as exceptions instead.
    ASSERT_FALSE(music.StartMusic(c.parameters, NoEnvironment(), module_.Path()).has_value());
    ASSERT_TRUE(host.AudioIsOpen());
    EXPECT_EQ(music.Output(), MusicOutput::kAudio);
    EXPECT_EQ(host.asked.rate, c.expected.rate);
    EXPECT_EQ(host.asked.channels, c.expected.channels);
    EXPECT_EQ(host.asked.bits, c.expected.bits);
    EXPECT_NE(music.ModuleHandle(), nullptr);
    EXPECT_TRUE(music.Playing());
    // Half a second has the lead, the bass and the kick in it, on both sides.
    const std::vector<uint8_t> audio = host.Pull(static_cast<size_t>(c.expected.rate / 2));
    // Above 4 on the 8-bit scale means that a 16-bit channel must reach at least 1280 (1280 / 256
    // = 5), so faint noise doesn't pass for music.
    for (const int peak : Peaks(audio, host.Format())) {
      EXPECT_GT(peak, 4);
    }
  }
}

TEST_F(MusicTest, FollowsTheFormatTheHostHandsBack) {
  // The fake host replaces the requested format with this one as it opens. The component has to
  // render what it was given, mono 8-bit at 48000 Hz, not what it asked for.
  host_.obtained = host::AudioFormat{48000, 1, 8};
  Music music(host_);
  ASSERT_FALSE(music.StartMusic({}, NoEnvironment(), module_.Path()).has_value());
  EXPECT_EQ(music.Format().rate, 48000);
  const std::vector<uint8_t> audio = host_.Pull(24000);
  EXPECT_GT(Peaks(audio, host_.Format())[0], 4);
}

TEST_F(MusicTest, SilenceBeforePlayAndAfterStop) {
  Music music(host_);
  // Taken step by step, because StartMusic returns with the module already playing and would leave
  // no silence to look at.
  music.MusicSetDefaults();
  music.MusicInit();
  ASSERT_TRUE(host_.AudioIsOpen());
  // The fake host fills the buffer with 0xA5 first, which would read as a peak of 90. Silence here
  // therefore proves that the call-back wrote it, even with no module loaded.
  EXPECT_TRUE(Silent(host_.Pull(4410), host_.Format()));
  music.MusicLoadModule(ExampleModule());
  EXPECT_TRUE(Silent(host_.Pull(4410), host_.Format()));
  music.MusicPlay();
  EXPECT_FALSE(Silent(host_.Pull(22050), host_.Format()));
  music.MusicStop();
  EXPECT_TRUE(Silent(host_.Pull(4410), host_.Format()));
}

TEST_F(MusicTest, LoopsForEver) {
  Music music(host_);
  ASSERT_FALSE(music.StartMusic({}, NoEnvironment(), module_.Path()).has_value());
  // The example lasts 6.4 s; after 20 s it still plays.
  for (int second = 0; second < 20; ++second) {
    (void)host_.Pull(44100);
  }
  // Three passes end at 19.2 s, so this half second begins 0.8 s into the fourth.
  EXPECT_FALSE(Silent(host_.Pull(22050), host_.Format()));
}

TEST_F(MusicTest, AnyBufferSizeIsFilledExactly) {
  Music music(host_);
  ASSERT_FALSE(music.StartMusic(Parameters{"-o8"}, NoEnvironment(), module_.Path()).has_value());
  // More than one render chunk and a partial frame at the end.
  for (const size_t bytes : {size_t{0}, size_t{1}, size_t{3}, size_t{5001}}) {
    // Asks in bytes, since Pull could not request a broken frame. A frame is 2 bytes here, so 5001
    // bytes are 2500 frames and one byte over.
    const std::vector<uint8_t> audio = host_.PullBytes(bytes);
    ASSERT_EQ(audio.size(), bytes);
    // The odd sizes are the ones with a partial frame; size 0 is even, which also keeps back()
    // away from an empty vector.
    if (bytes % 2 == 1) {
      EXPECT_EQ(audio.back(), 128);  // the partial frame is 8-bit silence
    }
  }
  music.StopMusic();
  const std::vector<uint8_t> silence = host_.PullBytes(7);  // closed: the host renders nothing
  // The fill pattern is untouched, so the call-back is gone and nothing wrote to the buffer.
  EXPECT_EQ(silence, std::vector<uint8_t>(7, 0xA5));
}

TEST_F(MusicTest, NoSoundDeviceOpensNoAudio) {
  Music music(host_);
  ASSERT_FALSE(music.StartMusic(Parameters{"-s5"}, NoEnvironment(), module_.Path()).has_value());
  EXPECT_EQ(host_.opens, 0);
  EXPECT_EQ(music.Output(), MusicOutput::kSilence);
  // The module is loaded even though nothing will be heard, so callers see the same state as with
  // sound.
  EXPECT_NE(music.ModuleHandle(), nullptr);
  EXPECT_NE(music.Describe().find("output silence"), std::string::npos) << music.Describe();
  music.StopMusic();
  // An output that was never opened must not be closed either.
  EXPECT_EQ(host_.closes, 0);
  EXPECT_EQ(music.ModuleHandle(), nullptr);
}

TEST_F(MusicTest, DetectionFallsBackToSilence) {
  // No device is named in the options, so a refused output is not an error: one attempt, then
  // silence. Naming a device turns the same refusal into a failure, as the next test shows.
  host_.audioWorks = false;
  Music music(host_);
  ASSERT_FALSE(music.StartMusic({}, NoEnvironment(), module_.Path()).has_value());
  EXPECT_EQ(host_.opens, 1);
  EXPECT_EQ(music.Output(), MusicOutput::kSilence);
  EXPECT_NE(music.ModuleHandle(), nullptr);
}

// In the last three cases the host does open, but with six channels, 32 bits or 1000 Hz. The
// component must then close that output itself before it throws.
TEST_F(MusicTest, AGivenDeviceWithoutOutputIsAHardwareFailure) {
  struct Case {
    bool works;
    std::optional<host::AudioFormat> obtained;
  };
  // No output at all, or one in a format nothing can render to.
  for (const Case& c :
       {Case{false, std::nullopt}, Case{true, host::AudioFormat{44100, 6, 16}},
        Case{true, host::AudioFormat{44100, 2, 32}}, Case{true, host::AudioFormat{1000, 2, 16}}}) {
    FakeAudioHost host;
    host.audioWorks = c.works;
    host.obtained = c.obtained;
    Music music(host);
    try {
      (void)music.StartMusic(Parameters{"-s3"}, NoEnvironment(), module_.Path());
      // Reached only when nothing was thrown; without it a start that wrongly succeeds would pass
      // unnoticed.
      ADD_FAILURE() << "no failure";
    } catch (const MusicFailure& failure) {
      EXPECT_EQ(failure.kind, MusicFailure::Kind::kHardware);
      EXPECT_EQ(failure.text, "MIDAS Error: Sound Device hardware failure");
    }
    EXPECT_FALSE(host.AudioIsOpen());
    EXPECT_EQ(music.ModuleHandle(), nullptr);
  }
}

TEST_F(MusicTest, ModuleFailures) {
  const std::vector<uint8_t> garbage = {'n', 'o', ' ', 'm', 'u', 's', 'i', 'c', 0, 1, 2, 3};
  std::vector<uint8_t> truncated = ExampleModule();
  // Ends inside the 96-byte S3M header, so the file starts like a module but can't be one.
  truncated.resize(60);
  const TempFile garbageFile("garbage.s3m", garbage);
  const TempFile emptyFile("empty.s3m", {});
  const TempFile truncatedFile("truncated.s3m", truncated);
  const std::string missing = module_.Path() + ".missing";
  // A FIFO would block the start and /dev/zero fill the memory; a file far
  // bigger than any module is none (sparse: no disk is used).
  const std::string fifo = module_.Path() + ".fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = module_.Path() + ".huge";
  { std::ofstream(huge).close(); }
  // resize_file needs an existing file, hence the empty one made just before; 1 << 30 bytes are 1
  // GiB.
  std::filesystem::resize_file(huge, uint64_t{1} << 30);
  // What is missing or not a regular file can't be opened; a regular file of the wrong content or
  // size is an invalid module.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {fifo, "MIDAS Error: Unable to open file"},
      {"/dev/zero", "MIDAS Error: Unable to open file"},
      {huge, "MIDAS Error: Invalid module file"},
      {garbageFile.Path(), "MIDAS Error: Invalid module file"},
      {emptyFile.Path(), "MIDAS Error: Invalid module file"},
      {truncatedFile.Path(), "MIDAS Error: Invalid module file"},
      {missing, "MIDAS Error: Unable to open file"},
      {std::filesystem::temp_directory_path().string(), "MIDAS Error: Unable to open file"},  // a folder
  };
  for (const auto& [path, text] : cases) {
    SCOPED_TRACE(path);
    FakeAudioHost host;
    Music music(host);
    ::testing::internal::CaptureStderr();
    try {
      (void)music.StartMusic({}, NoEnvironment(), path);
      ADD_FAILURE() << "no failure";
    } catch (const MusicFailure& failure) {
      EXPECT_EQ(failure.text, text);
    }
    // Fetching the text also ends the capture, which must happen before the next case starts
    // another one.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // the player's log stays quiet
    // The component closed itself.
    EXPECT_EQ(host.opens, 1);
    // The output had been opened before the module was refused, so this checks that the failure
    // path closed it.
    EXPECT_FALSE(host.AudioIsOpen());
    EXPECT_EQ(music.ModuleHandle(), nullptr);
    EXPECT_EQ(music.Output(), MusicOutput::kNone);
  }
  // Made by hand rather than as TempFile objects, so they are removed by hand.
  std::filesystem::remove(fifo);
  std::filesystem::remove(huge);
}

TEST_F(MusicTest, CloseAndStopAreSafeAtAnyPoint) {
  Music music(host_);
  music.MusicClose();  // before MusicInit: nothing
  music.StopMusic();   // no module: nothing
  EXPECT_EQ(host_.closes, 0);
  ASSERT_FALSE(music.StartMusic({}, NoEnvironment(), module_.Path()).has_value());
  music.StopMusic();
  EXPECT_EQ(host_.closes, 1);
  EXPECT_EQ(music.ModuleHandle(), nullptr);
  music.StopMusic();
  music.MusicClose();
  // The count stays at 1: repeated stops and closes don't reach the host again.
  EXPECT_EQ(host_.closes, 1);
}

TEST_F(MusicTest, ClosesWhenDestroyed) {
  {
    Music music(host_);
    ASSERT_FALSE(music.StartMusic({}, NoEnvironment(), module_.Path()).has_value());
  }
  // The inner scope has ended, so only the destructor can have made this call.
  EXPECT_EQ(host_.closes, 1);
  EXPECT_FALSE(host_.AudioIsOpen());
}

TEST_F(MusicTest, MainThreadCallsWhileTheAudioThreadRenders) {
  // Runs under the sanitizers: a call that touched the module without the
  // audio lock would race the renderer.
  Music music(host_);
  ASSERT_FALSE(music.StartMusic({}, NoEnvironment(), module_.Path()).has_value());
  std::atomic<bool> stop = false;
  std::atomic<int> pulls = 0;
  // Pull holds the fake host's mutex while it renders, the same one that LockAudio takes. It is
  // not recursive and CloseAudio takes it too, so the component must have released the audio lock
  // before it closes the output.
  std::thread audio([&] {
    while (!stop) {
      (void)host_.Pull(512);
      ++pulls;
    }
  });
  for (int round = 0; round < 20; ++round) {
    music.MusicStop();
    // Replaces the module of the round before while the call-back is still installed, the moment
    // when a renderer could be reading the old one.
    music.MusicLoadModule(ExampleModule());
    music.MusicPlay();
    (void)music.Describe();
  }
  // Stopped while the other thread is still pulling, so that closing the output is put to the test
  // as well.
  music.StopMusic();
  stop = true;
  // Joined before the locals it uses by reference go away; destroying a thread that was not joined
  // ends the process.
  audio.join();
  EXPECT_EQ(music.ModuleHandle(), nullptr);
}

TEST_F(MusicTest, DescribeNamesTheGivenSettings) {
  Music music(host_);
  // The options come back in words: -s4 as device SB, -p220 as port 220h, -e as ems off, and
  // -m22050 with -om8 as 22050 Hz mono 8-bit.
  const std::vector<std::string> parameters = {"-s4", "-p220", "-i7", "-d1", "-c2", "-e", "-m22050", "-om8"};
  ASSERT_FALSE(music.StartMusic(parameters, NoEnvironment(), module_.Path()).has_value());
  const std::string line = music.Describe();
  for (const char* part : {"device SB", "port 220h", "irq 7", "dma 1", "card 2", "ems off",
                           "22050 Hz mono 8-bit", "output audio", "playing"}) {
    EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
  }
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST(ToZeroTerminated, CopiesAndTerminates) {
  // Eleven characters and the terminator fill the buffer exactly.
  std::array<char, 12> exact{};
  EXPECT_EQ(ToZeroTerminated(exact, "dovrel4.s3m"), exact.data());
  EXPECT_STREQ(exact.data(), "dovrel4.s3m");
  std::array<char, 5> small{};
  // Filled with a visible character, so a missing terminator can't be hidden by zeros that were
  // there already.
  small.fill('#');
  ToZeroTerminated(small, "dovrel4.s3m");
  EXPECT_STREQ(small.data(), "dovr");  // cut, never past the buffer
  std::array<char, 4> empty{};
  empty.fill('#');
  ToZeroTerminated(empty, "");
  EXPECT_EQ(empty[0], '\0');
  // Only the terminator is written; the rest of the buffer is not padded.
  EXPECT_EQ(empty[1], '#');
}

// The writer's modules as the player sees them.
TEST(S3mWriterInPlayer, ExampleSongLoads) {
  const std::optional<ModuleInfo> info = InspectModule(ExampleModule());
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->type, "s3m");
  EXPECT_EQ(info->title, "dovrel example");
  EXPECT_EQ(info->channels, 4);
  EXPECT_EQ(info->orders, 2);
  EXPECT_EQ(info->patterns, 2);
  EXPECT_EQ(info->samples, 4);
  // 128 rows at speed 3, tempo 150: 50 ms a row.
  EXPECT_NEAR(info->durationSeconds, 6.4, 0.05);
}

// Builds the smallest song that sounds: one pattern, played once, with the same note on the first
// row of every channel.
s3m::Song OneNoteSong(int channels, s3m::Sample sample) {
  s3m::Song song;
  song.channels = channels;
  song.samples.push_back(std::move(sample));
  s3m::Pattern pattern(channels);
  for (int channel = 0; channel < channels; ++channel) {
    pattern.At(0, channel).note = s3m::Note(4, 0);
    // Instruments count from 1, so this is the sample added above.
    pattern.At(0, channel).instrument = 1;
  }
  song.patterns.push_back(pattern);
  song.orders = {0};
  return song;
}

TEST(S3mWriterInPlayer, ChannelCountsAndOrders) {
  struct Case {
    int channels;
    std::vector<uint8_t> orders;
    int patterns;
    // A row is 6 * 2.5 / 125 = 0.12 s and a pattern has 64 rows. Three orders give 23.04 s; a skip
    // entry adds no time, so {1, skip, 0} lasts 15.36 s.
    double seconds;  // at speed 6, tempo 125: 7.68 s a pattern
  };
  for (const Case& c :
       {Case{1, {0}, 1, 7.68}, Case{16, {0, 1, 0}, 2, 23.04}, Case{5, {1, s3m::kOrderSkip, 0}, 2, 15.36}}) {
    SCOPED_TRACE(c.channels);
    s3m::Song song = OneNoteSong(c.channels, s3m::LoopedWave("w", s3m::Wave::kSine, 32, 20000, false, 8363));
    // Copies fill the song up to the number of patterns the orders refer to; being equal, they
    // keep the expected time simple.
    while (song.patterns.size() < static_cast<size_t>(c.patterns)) {
      song.patterns.push_back(song.patterns[0]);
    }
    song.orders = c.orders;
    const std::optional<ModuleInfo> info = InspectModule(s3m::WriteS3m(song));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->channels, c.channels);
    EXPECT_EQ(info->patterns, c.patterns);
    // Only a lower bound, as the player may report a longer order list than the song was given.
    EXPECT_GE(info->orders, static_cast<int>(c.orders.size()));
    EXPECT_NEAR(info->durationSeconds, c.seconds, 0.05);
  }
}

TEST(S3mWriterInPlayer, SampleDataKeepsItsSign) {
  // A sample of zeros is silence, and a positive constant is not: stored with
  // the wrong sign convention, the zeros would play as a full-scale offset.
  for (const bool sixteenBit : {false, true}) {
    SCOPED_TRACE(sixteenBit ? "16-bit" : "8-bit");
    for (const int16_t level : {int16_t{0}, int16_t{12000}}) {
      s3m::Sample sample;
      sample.data.assign(4000, level);
      sample.sixteenBit = sixteenBit;
      // Looped over its whole length, so the constant level holds for as long as the test listens.
      sample.looped = true;
      sample.loopEnd = 4000;
      const TempFile file("level.s3m", s3m::WriteS3m(OneNoteSong(1, sample)));
      FakeAudioHost host;
      Music music(host);
      ASSERT_FALSE(music.StartMusic({}, NoEnvironment(), file.Path()).has_value());
      const std::vector<uint8_t> audio = host.Pull(4410);
      // Checks both directions at once: level 0 must be silent and level 12000 must not be.
      EXPECT_EQ(Silent(audio, host.Format()), level == 0);
    }
  }
}

// On the headless host the output is pulled as virtual time passes.
TEST(MusicOnTheHeadlessHost, PlaysOnVirtualTime) {
  const TempFile module("headless.s3m", ExampleModule());
  struct Case {
    Parameters parameters;
    std::string openLine;  // empty: no audio opened
  };
  for (const Case& c : {Case{{}, "audio open 44100 2 16"}, Case{{"-o8m", "-m22050"}, "audio open 22050 1 8"},
                        Case{{"-s5"}, ""}}) {
    SCOPED_TRACE(c.openLine);
    host::headless::HeadlessHost host(host::HostSettings{}, {nullptr, false});
    Music music(host);
    ASSERT_FALSE(music.StartMusic(c.parameters, NoEnvironment(), module.Path()).has_value());
    // Half a second on the virtual clock, in which the host pulls the audio without a second
    // thread.
    host.Delay(500);
    // A reference to the host's growing trace, so the close line that StopMusic adds is seen
    // further down.
    const auto& trace = host.TraceLines();
    const auto opened = std::find_if(trace.begin(), trace.end(), [](const std::string& line) {
      return line.find(" audio open ") != std::string::npos;
    });
    if (c.openLine.empty()) {
      EXPECT_EQ(opened, trace.end());
      EXPECT_EQ(host.AudioFramesRendered(), 0U);
    } else {
      ASSERT_NE(opened, trace.end());
      // Compared at the end only, because other text stands before the event in a trace line.
      EXPECT_TRUE(opened->ends_with(c.openLine)) << *opened;
      EXPECT_GT(host.AudioFramesRendered(), 0U);
      EXPECT_TRUE(host.AudioHeardSound());
    }
    music.StopMusic();
    // Searches from a fresh begin(), since the lines added by StopMusic may have moved the
    // vector's storage; the iterator found earlier must not be used from here on.
    const bool closed = std::any_of(trace.begin(), trace.end(),
                                    [](const std::string& line) { return line.ends_with(" audio close"); });
    EXPECT_EQ(closed, !c.openLine.empty());
  }
}

}  // namespace
}  // namespace dovrel::driver
