// The demo issue in the window, on SDL's offscreen driver, with a reader's
// hand: SDL events pushed while the magazine runs, at the moments a hand
// makes them (while a screen waits, during a fade, a button held for a
// while). What the magazine does with them is what a reader meets; the
// session's recording then replays on the headless host to the same frames.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/Magazine.h"
#include "e2e/MagazineRun.h"
#include "format/ScreenLayout.h"
#include "host/NullHost.h"
#include "host/SdlOffscreen.h"
#include "host/sdl/SdlHost.h"
#include "input/Cursor.h"
#include "support/IssueFixtures.h"

namespace dovrel::testing {
namespace {

using SteadyClock = std::chrono::steady_clock;

std::vector<uint8_t> ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> Demo() {
  return ReadFile(std::filesystem::path(DOVREL_BUILD_DIR) / "issue" / "dovrel4.dat");
}

// The frame's indices and the DAC, as one byte string (a snap's .idx and .pal).
struct Picture {
  uint64_t call = 0;  // the service point it was taken at
  std::vector<uint8_t> bytes;
};

// Stands between the magazine and the window host; before each of the
// program's calls it lets the hand do its next move if its moment has come.
// It counts the calls as the machine counts service points, so a picture
// it takes can be asked of the replay at the same call.
class Hand final : public host::RelayHost {
 public:
  struct Move {
    std::function<bool(const Hand&)> ready;
    std::function<void(Hand&)> act;
  };

  Hand(host::Host& window, std::vector<Move> moves) : RelayHost(window), moves_(std::move(moves)) {}

  // --- the moments ---
  // The program has polled the pointer `reads` times with no time passing,
  // no palette loaded: a screen's input loop.
  static std::function<bool(const Hand&)> Waiting(int reads = 30) {
    return [reads](const Hand& hand) { return hand.readsInARow_ >= reads; };
  }
  // `loads` palette loads since the program noted a screen beginning with
  // `note` (after this move's predecessor): a fade in its course.
  static std::function<bool(const Hand&)> Fading(std::string note, int loads) {
    return [note = std::move(note), loads](const Hand& hand) {
      return hand.noteSeen_.starts_with(note) && hand.loadsSinceNote_ >= loads;
    };
  }
  static std::function<bool(const Hand&)> Noted(std::string note) { return Fading(std::move(note), 0); }
  // `loads` palette loads, or `retraces` retraces, since the previous move.
  static std::function<bool(const Hand&)> Loads(int loads) {
    return [loads](const Hand& hand) { return hand.loadsSinceMove_ >= loads; };
  }
  static std::function<bool(const Hand&)> Retraces(int retraces) {
    return [retraces](const Hand& hand) { return hand.retracesSinceMove_ >= retraces; };
  }
  // So long after the previous move (a button held).
  static std::function<bool(const Hand&)> After(std::chrono::milliseconds held) {
    return [held](const Hand& hand) { return SteadyClock::now() - hand.lastMoveAt_ >= held; };
  }

  // --- what the hand does ---
  static std::function<void(Hand&)> PointTo(int x, int y) {
    return [x, y](Hand& hand) {
      hand.pointer_ = {x, y};
      SDL_Event event{};
      event.type = SDL_MOUSEMOTION;
      event.motion.x = x;  // a window of 640 × 480 at 1:1 shows the frame as it is
      event.motion.y = y;
      SDL_PushEvent(&event);
    };
  }
  static std::function<void(Hand&)> Button(Uint8 button, bool down) {
    return [button, down](Hand& hand) {
      SDL_Event event{};
      event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      event.button.button = button;
      event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
      // The button comes where the system pointer is.
      event.button.x = hand.pointer_.x;
      event.button.y = hand.pointer_.y;
      SDL_PushEvent(&event);
    };
  }
  static std::function<void(Hand&)> Click(Uint8 button) {
    return [button](Hand& hand) {
      Button(button, true)(hand);
      Button(button, false)(hand);
    };
  }
  static std::function<void(Hand&)> CloseTheWindow() {
    return [](Hand&) {
      SDL_Event event{};
      event.type = SDL_QUIT;
      SDL_PushEvent(&event);
    };
  }
  static std::function<void(Hand&)> Picture(std::string name) {
    return [name = std::move(name)](Hand& hand) { hand.TakePicture(name); };
  }

  [[nodiscard]] bool Done() const { return next_ == moves_.size(); }
  [[nodiscard]] size_t MovesMade() const { return next_; }
  [[nodiscard]] const std::vector<std::string>& Notes() const { return notes_; }
  [[nodiscard]] const std::map<std::string, testing::Picture>& Pictures() const { return pictures_; }

  // Host: every call but the frame, the audio unlock and notes is a service point.
  void SetTextMode() override {
    Step();
    RelayHost::SetTextMode();
  }
  void SetForeground(uint8_t colour) override {
    Step();
    RelayHost::SetForeground(colour);
  }
  void Write(std::string_view cp866) override {
    Step();
    RelayHost::Write(cp866);
  }
  bool KeyWaiting() override {
    Step();
    return RelayHost::KeyWaiting();
  }
  uint8_t ReadKey() override {
    Step();
    return RelayHost::ReadKey();
  }
  host::ClockReading TimeOfDay() override {
    Step();
    return RelayHost::TimeOfDay();
  }
  void Delay(uint32_t ms) override {
    readsInARow_ = 0;
    Step();
    RelayHost::Delay(ms);
  }
  bool SetMode(uint16_t mode) override {
    calls_ = 0;
    Step();
    const bool set = RelayHost::SetMode(mode);
    if (set) {
      dac_.fill(0);
    }
    return set;
  }
  void LoadDac(host::DacPalette palette) override {
    readsInARow_ = 0;
    ++loadsSinceNote_;
    ++loadsSinceMove_;
    Step();
    RelayHost::LoadDac(palette);
    std::copy(palette.begin(), palette.end(), dac_.begin());
  }
  void WaitRetrace() override {
    readsInARow_ = 0;
    ++retracesSinceMove_;
    Step();
    RelayHost::WaitRetrace();
  }
  bool MouseReset() override {
    pointer_ = {320, 240};  // the driver's reset puts it in the centre, and the window warps
    Step();
    return RelayHost::MouseReset();
  }
  void MouseShowPointer() override {
    Step();
    RelayHost::MouseShowPointer();
  }
  void MouseHidePointer() override {
    Step();
    RelayHost::MouseHidePointer();
  }
  host::MouseReading MouseRead() override {
    ++readsInARow_;
    Step();
    return RelayHost::MouseRead();
  }
  void MouseSetPosition(int16_t x, int16_t y) override {
    pointer_ = {x, y};  // the window warps the system pointer there
    Step();
    RelayHost::MouseSetPosition(x, y);
  }
  void MouseSetXRange(int16_t min, int16_t max) override {
    Step();
    RelayHost::MouseSetXRange(min, max);
  }
  void MouseSetYRange(int16_t min, int16_t max) override {
    Step();
    RelayHost::MouseSetYRange(min, max);
  }
  void MouseSetEventHandler(host::MouseEventHandler handler) override {
    Step();
    RelayHost::MouseSetEventHandler(std::move(handler));
  }
  void Tone(uint32_t hz, uint32_t ms) override {
    readsInARow_ = 0;
    Step();
    RelayHost::Tone(hz, ms);
  }
  bool AudioOpen(host::AudioFormat& format, host::AudioRender render) override {
    Step();
    return RelayHost::AudioOpen(format, std::move(render));
  }
  void AudioClose() override {
    Step();
    RelayHost::AudioClose();
  }
  void AudioLock() override {
    Step();
    RelayHost::AudioLock();
  }
  void TraceEvent(std::string_view event) override {
    notes_.emplace_back(event);
    noteSeen_ = std::string(event);
    loadsSinceNote_ = 0;
    RelayHost::TraceEvent(event);
  }

 private:
  void Step() {
    ++calls_;
    if (!inside_ && !givenUp_ && SteadyClock::now() - startedAt_ > kPatience) {
      // A hand whose moment never comes closes the window, so a lost event
      // fails the test instead of hanging it.
      givenUp_ = true;
      CloseTheWindow()(*this);
    }
    if (!inside_ && next_ < moves_.size() && moves_[next_].ready(*this)) {
      // The hand's own look at the pointer is no call of the program's.
      inside_ = true;
      const uint64_t calls = calls_;
      moves_[next_++].act(*this);
      calls_ = calls;
      inside_ = false;
      lastMoveAt_ = SteadyClock::now();
      noteSeen_.clear();
      readsInARow_ = 0;
      loadsSinceMove_ = 0;
      retracesSinceMove_ = 0;
    }
  }

  void TakePicture(const std::string& name) {
    testing::Picture picture;
    picture.call = calls_;
    const auto pixels = Inner().Frame().Pixels();
    picture.bytes.assign(pixels.begin(), pixels.end());
    picture.bytes.insert(picture.bytes.end(), dac_.begin(), dac_.end());
    pictures_[name] = std::move(picture);
  }

  static constexpr std::chrono::seconds kPatience{30};

  std::vector<Move> moves_;
  size_t next_ = 0;
  const SteadyClock::time_point startedAt_ = SteadyClock::now();
  bool givenUp_ = false;
  bool inside_ = false;
  uint64_t calls_ = 0;
  int readsInARow_ = 0;
  int loadsSinceNote_ = 0;
  int loadsSinceMove_ = 0;
  int retracesSinceMove_ = 0;
  std::string noteSeen_;
  SteadyClock::time_point lastMoveAt_ = SteadyClock::now();
  std::vector<std::string> notes_;
  std::array<uint8_t, 768> dac_{};
  struct {
    int x = 320;
    int y = 240;
  } pointer_;
  std::map<std::string, testing::Picture> pictures_;
};

// A live session's outcome.
struct LiveRun {
  int exitCode = -1;
  bool handDone = false;
  size_t movesMade = 0;
  std::vector<std::string> notes;
  std::map<std::string, Picture> pictures;
  std::string recording;
};

class LiveWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    WriteBytes(folder_.Path() / "dovrel4.dat", Demo());
  }
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }

  LiveRun Run(std::vector<Hand::Move> moves) {
    host::HostSettings settings;
    settings.scaleMode = host::ScaleMode::kFixed;
    settings.scaleFactor = 1;
    settings.record = (folder_.Path() / "session.txt").string();
    LiveRun run;
    {
      std::unique_ptr<host::Host> window = host::sdl::CreateSdlHost(settings);
      Hand hand(*window, std::move(moves));
      driver::MagazineOptions options;
      options.environment = [](const std::string&) { return std::optional<std::string>(); };
      options.dataFile = (folder_.Path() / "dovrel4.dat").string();
      options.moduleFile = (folder_.Path() / "dovrel4.s3m").string();
      {
        driver::Magazine magazine(hand, options);
        run.exitCode = magazine.Run();
      }
      run.handDone = hand.Done();
      run.movesMade = hand.MovesMade();
      run.notes = hand.Notes();
      run.pictures = hand.Pictures();
    }
    const std::vector<uint8_t> recorded = ReadFile(folder_.Path() / "session.txt");
    run.recording.assign(recorded.begin(), recorded.end());
    return run;
  }

  TempDir folder_;
  host::sdl::OffscreenVideo video_;
};

// The notes after the first that begins with `note`.
std::vector<std::string> NotesAfter(const LiveRun& run, const std::string& note) {
  const auto at = std::find_if(run.notes.begin(), run.notes.end(),
                               [&note](const std::string& each) { return each.starts_with(note); });
  if (at == run.notes.end()) {
    return {"(no " + note + ")"};
  }
  return {std::next(at), run.notes.end()};
}

std::string Listed(const std::vector<std::string>& notes) {
  std::string text;
  for (const std::string& note : notes) {
    text += "\n  " + note;
  }
  return text;
}

// From the title to the menu, the pointer onto an item.
std::vector<Hand::Move> ToMenuItem(int x, int y) {
  return {{Hand::Waiting(), Hand::Click(SDL_BUTTON_LEFT)}, {Hand::Waiting(), Hand::PointTo(x, y)}};
}

std::vector<Hand::Move> Then(std::vector<Hand::Move> moves, const std::vector<Hand::Move>& more) {
  moves.insert(moves.end(), more.begin(), more.end());
  return moves;
}

Hand::Move Rest() {
  return {Hand::Waiting(200), Hand::Picture("rest")};
}
Hand::Move Close() {
  return {Hand::Waiting(5), Hand::CloseTheWindow()};
}

// A reader's click on menu items 2 and 3: released at once, after 60 ms
// (during the menu's fade-out), or held until the list's loop begins.
struct MenuClick {
  std::string name;
  int x = 0;  // the item's place
  int y = 0;
  std::string list;  // the list's note
  std::function<bool(const Hand&)> release;
  bool rowOpens = false;  // the held button opens the row under the pointer, as on DOS
};

class LiveMenuClick : public LiveWindow, public ::testing::WithParamInterface<MenuClick> {};

TEST_P(LiveMenuClick, ShowsTheContentsList) {
  const MenuClick& click = GetParam();
  const LiveRun run =
      Run(Then(ToMenuItem(click.x, click.y), {{Hand::Waiting(), Hand::Button(SDL_BUTTON_LEFT, true)},
                                              {click.release, Hand::Button(SDL_BUTTON_LEFT, false)},
                                              Rest(),
                                              Close()}));
  ASSERT_TRUE(run.handDone) << "the hand's move " << run.movesMade
                            << " never came; notes:" << Listed(run.notes);
  EXPECT_EQ(run.exitCode, 0);
  const std::vector<std::string> after = NotesAfter(run, click.list);
  if (click.rowOpens) {
    EXPECT_FALSE(after.empty()) << "the held button opened no row; notes:" << Listed(run.notes);
  } else {
    EXPECT_TRUE(after.empty()) << "the list did not stay; notes:" << Listed(run.notes);
  }
}

INSTANTIATE_TEST_SUITE_P(Window, LiveMenuClick,
                         ::testing::Values(MenuClick{"ArticlesReleasedAtOnce", 311, 179, "contents entry 2",
                                                     Hand::After(std::chrono::milliseconds(0))},
                                           MenuClick{"ArticlesReleasedAfter60ms", 311, 179,
                                                     "contents entry 2",
                                                     Hand::After(std::chrono::milliseconds(60))},
                                           MenuClick{"ReviewsReleasedAtOnce", 311, 220, "contents entry 3",
                                                     Hand::After(std::chrono::milliseconds(0))},
                                           MenuClick{"ReviewsReleasedAfter60ms", 311, 220, "contents entry 3",
                                                     Hand::After(std::chrono::milliseconds(60))},
                                           MenuClick{"ArticlesHeldIntoTheList", 311, 179, "contents entry 2",
                                                     Hand::Waiting(5), true}),
                         [](const ::testing::TestParamInfo<MenuClick>& param) { return param.param.name; });

// The list's first row, at a place no menu item covers.
constexpr int kRowX = 100;
constexpr int kRowY = 155;

// A right click in an article goes back exactly one screen: to the list, where
// the same row opens again (in the menu the place opens nothing; in the
// article a left click turns the page).
TEST_F(LiveWindow, ARightClickInAnArticleStepsBackOneScreen) {
  const LiveRun run = Run(Then(ToMenuItem(311, 179), {{Hand::Waiting(), Hand::Click(SDL_BUTTON_LEFT)},
                                                      {Hand::Waiting(), Hand::PointTo(kRowX, kRowY)},
                                                      {Hand::Waiting(), Hand::Click(SDL_BUTTON_LEFT)},
                                                      {Hand::Waiting(), Hand::Click(SDL_BUTTON_RIGHT)},
                                                      {Hand::Waiting(), Hand::Click(SDL_BUTTON_LEFT)},
                                                      Rest(),
                                                      Close()}));
  ASSERT_TRUE(run.handDone) << "the hand's move " << run.movesMade
                            << " never came; notes:" << Listed(run.notes);
  const std::vector<std::string> after = NotesAfter(run, "contents entry 2");
  ASSERT_EQ(after.size(), 2U) << "the row once, and again after the right click; notes:" << Listed(run.notes);
  EXPECT_EQ(after[0], after[1]) << Listed(run.notes);
}

// The pointer moves during the list's fade-in: the cursor, shown before the
// fade, follows it there and then, not once the fade is over.
TEST_F(LiveWindow, TheCursorFollowsThePointerDuringAFade) {
  constexpr int kX = 100;
  constexpr int kY = 300;
  const LiveRun run =
      Run(Then(ToMenuItem(311, 179), {{Hand::Waiting(), Hand::Click(SDL_BUTTON_LEFT)},
                                      {Hand::Fading("contents entry 2", 2), Hand::PointTo(kX, kY)},
                                      {Hand::Loads(2), Hand::Picture("fade")},
                                      Close()}));
  ASSERT_TRUE(run.handDone) << "the hand's move " << run.movesMade
                            << " never came; notes:" << Listed(run.notes);
  const std::vector<uint8_t>& fade = run.pictures.at("fade").bytes;
  for (int row = 0; row < input::kCursorSize; ++row) {
    for (int column = 0; column < input::kCursorSize; ++column) {
      const uint8_t ink =
          input::CursorBitmap[static_cast<size_t>(row) * static_cast<size_t>(input::kCursorSize) +
                              static_cast<size_t>(column)];
      if (ink != 0) {
        ASSERT_EQ(fade[static_cast<size_t>(kY + row) * 640 + static_cast<size_t>(kX + column)], ink)
            << "no cursor at the pointer mid-fade, pixel " << column << ", " << row;
      }
    }
  }
}

// A live session with input during a fade and during a page turn, pictures
// taken along the way; its recording replayed on the headless host, with a
// snap at each picture's call, gives the same frames.
TEST_F(LiveWindow, ARecordedSessionReplaysToTheSameFrames) {
  const LiveRun run = Run(Then(ToMenuItem(300, 270), {{Hand::Waiting(), Hand::Click(SDL_BUTTON_LEFT)},
                                                      {Hand::Waiting(), Hand::PointTo(420, 450)},
                                                      {Hand::Waiting(), Hand::PointTo(410, 450)},
                                                      {Hand::Waiting(), Hand::Click(SDL_BUTTON_LEFT)},
                                                      {Hand::Retraces(4), Hand::PointTo(300, 200)},
                                                      {Hand::Retraces(6), Hand::Picture("turn")},
                                                      {Hand::Waiting(), Hand::Picture("turned")},
                                                      {Hand::Waiting(), Hand::Click(SDL_BUTTON_RIGHT)},
                                                      {Hand::Loads(3), Hand::PointTo(250, 260)},
                                                      {Hand::Loads(3), Hand::Picture("fade")},
                                                      {Hand::Waiting(), Hand::PointTo(311, 179)},
                                                      {Hand::Waiting(), Hand::Button(SDL_BUTTON_LEFT, true)},
                                                      {Hand::Loads(2), Hand::Button(SDL_BUTTON_LEFT, false)},
                                                      {Hand::Loads(2), Hand::Picture("leaving")},
                                                      Rest(),
                                                      Close()}));
  ASSERT_TRUE(run.handDone) << "the hand's move " << run.movesMade
                            << " never came; notes:" << Listed(run.notes);
  ASSERT_TRUE(run.recording.starts_with("# dovrel replay")) << run.recording.substr(0, 200);

  // Each picture's snap goes before what came at its call: the hand took it
  // before the call's events.
  std::vector<std::pair<uint64_t, std::string>> snaps;
  for (const auto& [name, picture] : run.pictures) {
    snaps.emplace_back(picture.call, name);
  }
  std::sort(snaps.begin(), snaps.end());
  std::istringstream lines(run.recording);
  std::string replay;
  auto snap = snaps.begin();
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("at ")) {
      const uint64_t call = std::stoull(line.substr(3));
      for (; snap != snaps.end() && snap->first <= call; ++snap) {
        replay += "at " + std::to_string(snap->first) + " snap " + snap->second + "\n";
      }
    }
    replay += line + "\n";
  }
  for (; snap != snaps.end(); ++snap) {
    replay += "at " + std::to_string(snap->first) + " snap " + snap->second + "\n";
  }

  TempDir second;
  const MagazineRun replayed = RunMagazine(second.Path(), Demo(), replay);
  EXPECT_EQ(replayed.exitCode, run.exitCode);
  for (const auto& [name, picture] : run.pictures) {
    std::vector<uint8_t> bytes = ReadFile(second.Path() / (name + ".idx"));
    const std::vector<uint8_t> dac = ReadFile(second.Path() / (name + ".pal"));
    bytes.insert(bytes.end(), dac.begin(), dac.end());
    ASSERT_EQ(bytes.size(), picture.bytes.size()) << "snap " << name << " was not taken in the replay";
    const auto differs = std::mismatch(bytes.begin(), bytes.end(), picture.bytes.begin());
    EXPECT_TRUE(differs.first == bytes.end())
        << "snap " << name << " differs in the replay at byte " << (differs.first - bytes.begin());
  }
}

}  // namespace
}  // namespace dovrel::testing
