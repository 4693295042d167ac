// The SDL host: the DAC colour rule, its clock and sample arithmetic, the
// screenshot (its folder made, a link under its name never followed, F12
// pressed into the live host), a whole run on SDL's offscreen video and disk
// audio, and the window's own keys.

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SdlKeyPress.h"
#include "SdlOffscreen.h"
#include "codec/Png.h"
#include "host/HostSettings.h"
#include "host/sdl/AudioMix.h"
#include "host/sdl/Clock.h"
#include "host/sdl/DacColour.h"
#include "host/sdl/Screenshot.h"
#include "host/sdl/SdlHost.h"

namespace dovrel::host::sdl {
namespace {

namespace fs = std::filesystem;

// Exercises the SDL host from its arithmetic up to whole runs. The colour, volume, square wave and
// file name tests call plain functions with numbers worked out by hand. The screenshot tests write
// into a fresh folder and read the PNG back. The host tests share a fixture that selects SDL's
// offscreen video and disk audio before a host is created, then drive the host through its service
// calls, since those are where pushed events and signals get noticed. They destroy the host before
// checking what it leaves behind.
fs::path FreshFolder(const std::string& name) {
  // The process id keeps test processes running side by side out of each other's folders; what an
  // earlier process with the same id left is removed first.
  fs::path folder = fs::temp_directory_path() / ("dovrel-sdl-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

TEST(SdlDacColour, TheFrameShowsThroughItsOwnEntries) {
  // The table holds 256 entries of three bytes, red, green and blue, each from 0 to 63. Entry 5
  // therefore starts at byte 15, and the green of entry 200 is byte 601.
  std::array<uint8_t, 768> dac{};
  dac[3 * 5 + 0] = 63;
  dac[3 * 5 + 2] = 32;
  dac[3 * 200 + 1] = 1;
  const ColourTable table = BuildColourTable(dac);
  // Six bits widen to eight so that 63 reaches full 255. The values here agree with v * 4 + v /
  // 16: 32 gives 128 + 2 = 130, or 0x82, and 1 gives 4. The packed order is alpha, red, green,
  // blue, with alpha always 0xFF in these entries.
  EXPECT_EQ(table[5], 0xFFFF0082U);
  EXPECT_EQ(table[200], 0xFF000400U);
  EXPECT_EQ(table[0], 0xFF000000U);

  FrameBuffer frame;
  frame.Put(0, 5);
  // The first and last pixels are used so that a conversion that stops short or shifts the picture
  // is noticed.
  frame.Put(FrameBuffer::kSize - 1, 200);
  const std::vector<uint8_t> rgb = FrameToRgb(frame, dac);
  ASSERT_EQ(rgb.size(), FrameBuffer::kSize * 3);
  EXPECT_EQ((std::vector<int>{rgb[0], rgb[1], rgb[2]}), (std::vector<int>{255, 0, 130}));
  EXPECT_EQ((std::vector<int>{rgb[rgb.size() - 3], rgb[rgb.size() - 2], rgb.back()}),
            (std::vector<int>{0, 4, 0}));

  // A texture with padded rows gets each row at its pitch.
  std::vector<uint8_t> texture(static_cast<size_t>(FrameBuffer::kHeight) * 2564, 0xAA);
  // A row is 640 * 4 = 2560 bytes of pixels and 4 of padding. The 0xAA fill reveals a write into
  // that padding, and the last pixel sits at 479 * 2564 + 639 * 4 = 1230712, not where tightly
  // packed rows would put it.
  ConvertFrame(frame, table, texture.data(), 2564);
  uint32_t first = 0;
  std::memcpy(&first, texture.data(), 4);
  EXPECT_EQ(first, 0xFFFF0082U);
  EXPECT_EQ(texture[2560], 0xAA);  // the padding is left alone
  uint32_t last = 0;
  std::memcpy(&last, texture.data() + 479 * 2564 + 639 * 4, 4);
  EXPECT_EQ(last, 0xFF000400U);
}

// Lays the samples out as bytes in the machine's own order, as Values16 reads them back. Copying
// with memcpy avoids alignment and aliasing trouble.
std::vector<uint8_t> Samples16(std::initializer_list<int16_t> values) {
  std::vector<uint8_t> bytes(values.size() * 2);
  std::memcpy(bytes.data(), std::data(values), bytes.size());
  return bytes;
}

std::vector<int> Values16(const std::vector<uint8_t>& bytes) {
  std::vector<int> values;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    int16_t v = 0;
    std::memcpy(&v, &bytes[i], 2);
    values.push_back(v);
  }
  return values;
}

// Level 16 leaves samples unchanged and 0 is silence. Between them a sample is scaled by level /
// 16 and rounded towards zero: -1000 at level 1 is -62.5 and becomes -62, where an arithmetic
// shift would give -63.
TEST(SdlAudioMix, VolumeScalesAroundSilence) {
  struct Case {
    int level;
    std::vector<int> expected16;
    std::vector<int> expected8;
  };
  const Case cases[] = {
      {16, {1000, -1000, 32767, -32768}, {255, 0, 128, 129}},
      {8, {500, -500, 16383, -16384}, {191, 64, 128, 128}},
      {1, {62, -62, 2047, -2048}, {135, 120, 128, 128}},
      {0, {0, 0, 0, 0}, {128, 128, 128, 128}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> wide = Samples16({1000, -1000, 32767, -32768});
    ApplyVolume(wide, 16, c.level);
    EXPECT_EQ(Values16(wide), c.expected16) << "level " << c.level;
    // Eight-bit samples are unsigned with silence at 128, so the distance from 128 is what gets
    // scaled. At level 8, 255 is 127 above; half of that rounds to 63, giving 191.
    std::vector<uint8_t> narrow = {255, 0, 128, 129};
    ApplyVolume(narrow, 8, c.level);
    EXPECT_EQ(std::vector<int>(narrow.begin(), narrow.end()), c.expected8) << "level " << c.level;
  }
}

TEST(SdlAudioMix, TheSpeakerIsASquareWaveForItsTime) {
  // 1000 Hz at 8000 frames a second: 4 frames high, 4 low; 10 frames long.
  const AudioFormat stereo{8000, 2, 16};
  SquareWave wave{1000, 10, 0};
  // Room for 12 frames of two 16-bit channels, two frames more than the wave lasts. Those last two
  // must stay 0, and framesLeft must have counted down to 0 in the caller's wave.
  std::vector<uint8_t> out(12 * 2 * 2, 0);
  MixSquareWave(out, stereo, wave);
  const std::vector<int> values = Values16(out);
  for (size_t frame = 0; frame < 12; ++frame) {
    const int expected = frame >= 10 ? 0 : (frame % 8 < 4 ? 8192 : -8192);
    EXPECT_EQ(values[2 * frame], expected) << "frame " << frame;
    EXPECT_EQ(values[2 * frame + 1], expected) << "frame " << frame;
  }
  EXPECT_EQ(wave.framesLeft, 0U);

  // Mixed over loud music it saturates instead of wrapping.
  SquareWave loud{1000, 4, 0};
  std::vector<uint8_t> music = Samples16({30000, -30000});
  MixSquareWave(music, AudioFormat{8000, 1, 16}, loud);
  // Both frames fall in the high half of the wave, so 8192 is added to each: 30000 + 8192 = 38192
  // is held at 32767, and -30000 + 8192 is -21808.
  EXPECT_EQ(Values16(music), (std::vector<int>{32767, -21808}));
  SquareWave narrow{1000, 8, 0};
  std::vector<uint8_t> bytes(8, 250);
  MixSquareWave(bytes, AudioFormat{8000, 1, 8}, narrow);
  // In eight bits the wave swings by 32, which is 8192 / 256. The high half, 250 + 32 = 282, is
  // held at 255; the low half is 250 - 32 = 218.
  EXPECT_EQ(std::vector<int>(bytes.begin(), bytes.end()),
            (std::vector<int>{255, 255, 255, 255, 218, 218, 218, 218}));
}

TEST(SdlScreenshot, NamesTakeTheNextFreeNumber) {
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, so month 11 is December and the name says
  // 20261223.
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 23;
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_sec = 7;
  std::set<fs::path> taken;
  // Whether a name is taken is asked through this function, so the numbering is tested without
  // touching the disk. The first name has no number and the next one gets -2.
  const auto isTaken = [&](const fs::path& p) { return taken.count(p) > 0; };
  const fs::path first = ScreenshotPath("shots", local, isTaken);
  EXPECT_EQ(first, fs::path("shots") / "dovrel-20261223-090507.png");
  taken.insert(first);
  const fs::path second = ScreenshotPath("shots", local, isTaken);
  EXPECT_EQ(second, fs::path("shots") / "dovrel-20261223-090507-2.png");
  taken.insert(second);
  EXPECT_EQ(ScreenshotPath("shots", local, isTaken), fs::path("shots") / "dovrel-20261223-090507-3.png");
}

TEST(SdlScreenshot, SavesTheFrameThroughTheDac) {
  const fs::path folder = FreshFolder("shot");
  FrameBuffer frame;
  // Address 641 is row 1, column 1 of a 640-pixel-wide frame. Its colour 7 starts at byte 21 of
  // the table, so red is 63 and green is 31, which become 255 and 125.
  frame.Put(641, 7);
  std::array<uint8_t, 768> dac{};
  dac[21] = 63;
  dac[22] = 31;
  EXPECT_TRUE(SaveScreenshot(folder.string(), frame, dac).saved);
  EXPECT_TRUE(SaveScreenshot(folder.string(), frame, dac).saved);
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files.push_back(entry.path());
  }
  ASSERT_EQ(files.size(), 2U) << "a second shot in the same second gets its own name";
  // Directory order is unspecified, but either file will do, as both shots hold the same frame.
  const codec::RgbaResult png = codec::ReadPngRgba(files.front().string());
  ASSERT_TRUE(png.error.empty()) << png.error;
  ASSERT_EQ(png.image.width, 640);
  ASSERT_EQ(png.image.height, 480);
  const size_t at = 641 * 4;
  EXPECT_EQ((std::vector<int>{png.image.rgba[at], png.image.rgba[at + 1], png.image.rgba[at + 2]}),
            (std::vector<int>{255, 125, 0}));
  EXPECT_EQ(png.image.rgba[0], 0);
  fs::remove_all(folder);
}

// The error code form makes a missing folder an empty list instead of an exception. The F12 test
// relies on this, since it looks before the folder has been made.
std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    files.push_back(entry.path());
  }
  return files;
}

// The function in prepare is called in the test body, once `base` exists, and not when the cases
// are registered.
struct ShotCase {
  const char* name;
  // Prepares `base` and gives the screenshot folder.
  std::function<fs::path(const fs::path& base)> prepare;
  bool saved;
};

void PrintTo(const ShotCase& c, std::ostream* out) {
  *out << c.name;
}

class SdlScreenshotFolders : public ::testing::TestWithParam<ShotCase> {};

TEST_P(SdlScreenshotFolders, SaveInsideTheFolderOrSayWhyNot) {
  const ShotCase& c = GetParam();
  const fs::path base = FreshFolder(std::string("folders-") + c.name);
  const fs::path folder = c.prepare(base);
  const std::array<uint8_t, 768> dac{};
  const ScreenshotResult result = SaveScreenshot(folder.string(), FrameBuffer{}, dac);
  EXPECT_EQ(result.saved, c.saved);
  if (c.saved) {
    // The note is "saved " followed by the bare file name, so cutting the prefix gives the name to
    // look for in the folder.
    const fs::path shot = folder / result.note.substr(std::string("saved ").size());
    EXPECT_TRUE(result.note.starts_with("saved dovrel-")) << result.note;
    // symlink_status looks at the name itself. A call that follows links would report the target's
    // type and hide that the shot's name is a link.
    EXPECT_EQ(fs::symlink_status(shot).type(), fs::file_type::regular) << shot;
    EXPECT_TRUE(codec::ReadPngRgba(shot.string()).error.empty()) << shot;
  } else {
    EXPECT_EQ(result.note, "screenshot failed");
  }
  EXPECT_FALSE(fs::exists(base / "outside.png")) << "written through a planted link";
  fs::remove_all(base);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SdlScreenshotFolders,
    ::testing::Values(ShotCase{"MissingIsMade",
                               [](const fs::path& base) { return base / "Pictures" / "dovrel"; }, true},
                      ShotCase{"Existing",
                               [](const fs::path& base) {
                                 fs::create_directories(base / "shots");
                                 return base / "shots";
                               },
                               true},
                      // Links at every name the next seconds could give, pointing out.
                      ShotCase{"PlantedLinksAreNotFollowed",
                               [](const fs::path& base) {
                                 fs::create_directories(base / "shots");
                                 // Three names are covered, this second and the next two, in case
                                 // the clock ticks before the shot is taken. The predicate says
                                 // every name is free, so each link gets the unnumbered name. The
                                 // target does not exist, so a write through a link would create
                                 // outside.png, which the test checks for.
                                 const std::time_t now = std::time(nullptr);
                                 for (std::time_t second = now; second < now + 3; ++second) {
                                   std::tm local{};
                                   localtime_r(&second, &local);
                                   const fs::path name = ScreenshotPath(
                                       base / "shots", local, [](const fs::path&) { return false; });
                                   fs::create_symlink(base / "outside.png", name);
                                 }
                                 return base / "shots";
                               },
                               true},
                      ShotCase{"AFileWhereTheFolderGoes",
                               [](const fs::path& base) {
                                 // No folder can be made beneath a regular file, even by root, so
                                 // this fails where a case built on permissions might not.
                                 std::ofstream(base / "file") << "x";
                                 return base / "file" / "dovrel";
                               },
                               false}),
    [](const ::testing::TestParamInfo<ShotCase>& param) { return std::string(param.param.name); });

TEST(SdlHost, WithoutVesaOrMouseTheMachineSaysNo) {
  HostSettings settings;
  settings.noVesa = true;
  settings.noMouse = true;
  const auto host = CreateSdlHost(settings);
  // 0x101 is the mode the other tests set successfully, so the refusal comes from the setting.
  EXPECT_FALSE(host->SetMode(0x101));
  EXPECT_FALSE(host->MouseReset());
  EXPECT_FALSE(host->KeyWaiting());
}

// Runs the host on SDL's offscreen video and disk audio: no display or sound
// card needed, but the real SDL paths.
class SdlHostRun : public ::testing::Test {
 protected:
  // The variables must be in place before a host opens audio, as that is when SDL picks its driver
  // and output file.
  void SetUp() override {
    folder_ = FreshFolder("run");
    audioFile_ = folder_ / "audio.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", audioFile_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    fs::remove_all(folder_);
  }

  // As a fixture member, this is constructed before SetUp and destroyed after TearDown, so it
  // outlasts a host local to a test body.
  OffscreenVideo video_;
  fs::path folder_;
  fs::path audioFile_;
};

TEST_F(SdlHostRun, ShowsFramesPlaysAudioAndClosesCleanly) {
  HostSettings settings;
  settings.screenshotDir = folder_.string();
  auto host = CreateSdlHost(settings);
  if (!host->SetMode(0x101)) {
    GTEST_SKIP() << "SDL's offscreen video driver is not available here";
  }
  EXPECT_FALSE(host->SetMode(0x100)) << "only mode 0x101 exists";
  std::array<uint8_t, 768> dac{};
  for (size_t i = 0; i < dac.size(); ++i) {
    // Keeps each value within the DAC's range of 0 to 63.
    dac[i] = static_cast<uint8_t>(i % 64);
  }
  host->LoadDac(dac);
  // 641 is one row and one column, so the loop draws a diagonal from the top left corner down to
  // row 479, column 479.
  for (uint32_t address = 0; address < FrameBuffer::kSize; address += 641) {
    host->Frame().Put(address, static_cast<uint8_t>(address));
  }
  for (int i = 0; i < 3; ++i) {
    host->WaitRetrace();
  }

  ASSERT_TRUE(host->MouseReset());
  const MouseReading centre = host->MouseRead();
  EXPECT_EQ(centre.x, 320);
  EXPECT_EQ(centre.y, 240);
  EXPECT_EQ(centre.buttons, 0);
  host->MouseSetXRange(0, 624);
  host->MouseSetPosition(700, 100);
  EXPECT_EQ(host->MouseRead().x, 624) << "a set position is clamped to the range";
  EXPECT_FALSE(host->KeyWaiting());

  AudioFormat format{22050, 2, 16};
  // SDL calls for audio from its own thread, hence the atomic counter. It is declared after the
  // host and so would be destroyed first, which is why the audio is closed explicitly while the
  // counter still exists.
  std::atomic<uint64_t> rendered{0};
  const bool opened = host->AudioOpen(format, [&rendered](std::span<uint8_t> out) {
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
      const int16_t value = 1234;
      std::memcpy(&out[i], &value, 2);
    }
    rendered += out.size();
  });
  if (opened) {
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.bits, 16);
    EXPECT_GT(format.rate, 0);
    // Bounded: the disk driver renders in real time.
    for (int i = 0; i < 100 && rendered.load() < 8192; ++i) {
      host->Delay(10);
    }
    { AudioGuard guard(*host); }
    host->AudioClose();
  }
  host->SetTextMode();
  // The host goes before the output file is read, so that the audio device is closed and its data
  // written out.
  host.reset();

  if (!opened) {
    // The skip waits until here so that the video and mouse checks above still count on a system
    // without the disk driver.
    GTEST_SKIP() << "SDL's disk audio driver is not available here";
  }
  EXPECT_GT(rendered.load(), 0U);
  std::ifstream file(audioFile_, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 4U) << "the disk output holds what was rendered";
  int16_t first = 0;
  std::memcpy(&first, bytes.data(), 2);
  EXPECT_EQ(first, 1234) << "at full volume the samples pass unchanged";
}

TEST_F(SdlHostRun, AnInterruptBecomesAWaitingEscape) {
  auto host = CreateSdlHost(HostSettings{});
  struct sigaction current {};
  sigaction(SIGINT, nullptr, &current);
  // With the default action, raising SIGINT would end the test process, and with an ignored signal
  // no key would ever come; the test goes on only with a handler installed.
  if (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN) {
    GTEST_SKIP() << "SIGINT is not SDL's here (ignored by the parent process, or SDL_NO_SIGNAL_HANDLERS set)";
  }
  std::raise(SIGINT);
  bool waiting = false;
  // SDL's handler only notes the signal, and the quit event appears when events are next pumped,
  // so the host is polled a limited number of times.
  for (int i = 0; i < 100 && !waiting; ++i) {
    waiting = host->KeyWaiting();
  }
  ASSERT_TRUE(waiting);
  // Reading does not use up this Escape: it is still waiting, and still 27, on the third round.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(host->KeyWaiting());
    EXPECT_EQ(host->ReadKey(), 27);
  }
  host.reset();
  // The host is gone; SIGINT is the system's again.
  sigaction(SIGINT, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
}

// F12 pressed into the window host: the shot lands in the default folder
// (made on the way) or in the one the setting names, even when missing.
struct F12Case {
  const char* name;
  std::map<std::string, std::string> environment;  // "@" stands for the test's folder
  std::string shots;                               // the folder the shot lands in, "@/..."
};

void PrintTo(const F12Case& c, std::ostream* out) {
  *out << c.name;
}

// SdlHostRun already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class SdlHostF12 : public SdlHostRun, public ::testing::WithParamInterface<F12Case> {
 protected:
  [[nodiscard]] std::string Resolve(const std::string& text) const {
    return text.starts_with('@') ? folder_.string() + text.substr(1) : text;
  }
};

TEST_P(SdlHostF12, SavesIntoItsFolder) {
  const F12Case& c = GetParam();
  std::map<std::string, std::string> environment;
  for (const auto& [name, value] : c.environment) {
    environment[name] = Resolve(value);
  }
  // The settings are read from the case's map, so variables of the process running the tests
  // cannot change where the shot lands.
  const SettingsResult read =
      ReadHostSettings([&environment](const std::string& name) -> std::optional<std::string> {
        const auto found = environment.find(name);
        return found == environment.end() ? std::nullopt : std::optional<std::string>(found->second);
      });
  ASSERT_EQ(read.error, "");
  auto host = CreateSdlHost(read.settings);
  if (!host->SetMode(0x101)) {
    GTEST_SKIP() << "SDL's offscreen video driver is not available here";
  }
  // The press is only queued here. The KeyWaiting calls below give the host its chance to handle
  // it, and the loop ends as soon as a file appears.
  PushKeyPress(SDL_SCANCODE_F12, SDLK_F12);
  for (int i = 0; i < 20 && FilesIn(Resolve(c.shots)).empty(); ++i) {
    EXPECT_FALSE(host->KeyWaiting()) << "the window's key never reaches the magazine";
  }
  host->SetTextMode();
  host.reset();
  const std::vector<fs::path> shots = FilesIn(Resolve(c.shots));
  // One press makes exactly one shot, even though the host may be polled several times.
  ASSERT_EQ(shots.size(), 1U) << Resolve(c.shots);
  EXPECT_TRUE(shots[0].filename().string().starts_with("dovrel-")) << shots[0];
  EXPECT_TRUE(codec::ReadPngRgba(shots[0].string()).error.empty());
}

// The two default folders end in a dovrel folder, while the one named by DOVREL_SCREENSHOTS is
// used exactly as given.
INSTANTIATE_TEST_SUITE_P(
    Folders, SdlHostF12,
    ::testing::Values(
        F12Case{"DefaultUnderHome", {{"HOME", "@"}}, "@/Pictures/dovrel"},
        F12Case{"XdgPictures", {{"HOME", "@"}, {"XDG_PICTURES_DIR", "@/Bilder"}}, "@/Bilder/dovrel"},
        F12Case{"MissingSettingFolder", {{"HOME", "@"}, {"DOVREL_SCREENSHOTS", "@/not/yet"}}, "@/not/yet"}),
    [](const ::testing::TestParamInfo<F12Case>& param) { return std::string(param.param.name); });

// The window's own keys, pressed in turn: each says what it did on standard
// error, as a note over the picture says it too.
TEST_F(SdlHostRun, EachWindowKeySaysWhatItDid) {
  struct Press {
    SDL_Scancode key;
    Uint16 modifiers;
    std::string said;
  };
  // The order matters, as each press acts on the state the one before left: fullscreen then
  // window, muted then on, volume 16 down to 15 and back up.
  const Press presses[] = {
      {SDL_SCANCODE_RETURN, KMOD_LALT, "dovrel: fullscreen\n"},
      {SDL_SCANCODE_RETURN, KMOD_LALT, "dovrel: window\n"},
      {SDL_SCANCODE_M, KMOD_LCTRL, "dovrel: sound muted\n"},
      {SDL_SCANCODE_M, KMOD_LCTRL, "dovrel: sound on\n"},
      {SDL_SCANCODE_MINUS, KMOD_LCTRL, "dovrel: volume 15/16\n"},
      {SDL_SCANCODE_EQUALS, KMOD_LCTRL, "dovrel: volume 16/16\n"},
  };
  auto host = CreateSdlHost(HostSettings{});
  if (!host->SetMode(0x101)) {
    GTEST_SKIP() << "SDL's offscreen video driver is not available here";
  }
  for (const Press& press : presses) {
    // The event is zeroed and its key symbol left unset, so the host has to recognise these keys
    // by scancode and modifiers.
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = press.key;
    event.key.keysym.mod = press.modifiers;
    ::testing::internal::CaptureStderr();
    SDL_PushEvent(&event);
    for (int i = 0; i < 5; ++i) {
      host->Delay(2);  // a service point at least 1 ms after the last
    }
    // The whole captured text is compared, so a second message or a missing one fails. Capture
    // starts afresh for each press, which ties a message to its key.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), press.said);
  }
  EXPECT_FALSE(host->KeyWaiting()) << "a window key types nothing";
  host->SetTextMode();
}

}  // namespace
}  // namespace dovrel::host::sdl
