// Scripts without a `wait` on the demo issue: each step runs when the
// magazine waits for input, so a click reaches the loop that acts on it and
// a snap shows the screen the magazine rests on.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "e2e/MagazineRun.h"
#include "host/NullHost.h"
#include "host/Recorder.h"
#include "support/IssueFixtures.h"

namespace dovrel::testing {
namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> Demo() {
  return ReadFile(std::filesystem::path(DOVREL_BUILD_DIR) / "issue" / "dovrel4.dat");
}

bool Noted(const MagazineRun& run, const std::string& note) {
  return std::any_of(run.trace.begin(), run.trace.end(), [&](const std::string& line) {
    return line.find(" note " + note) != std::string::npos;
  });
}

// The snapshot's indices and DAC, as one byte string.
std::vector<uint8_t> Snap(const std::filesystem::path& folder, const std::string& name) {
  std::vector<uint8_t> bytes = ReadFile(folder / (name + ".idx"));
  const std::vector<uint8_t> dac = ReadFile(folder / (name + ".pal"));
  bytes.insert(bytes.end(), dac.begin(), dac.end());
  return bytes;
}

// The title's click, the pointer onto menu item 4 and a click there: the
// second click opens the gallery, though the cursor's own redraw reads the
// pointer right after the move.
TEST(WaitingScript, ASecondClickOnTheMenuOpensItsItem) {
  TempDir dir;
  const MagazineRun run =
      RunMagazine(dir.Path(), Demo(), "click left\nmove 300 270\nclick left\nsnap a\nkey esc\nkey esc\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(Noted(run, "viewer gallery 12 page 1")) << "menu item 4 never opened";
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "a.png"));
}

// The pointer onto menu item 2 (articles) or 3 (reviews), then the button
// pressed and released: whether as one click step or as a down step and an
// up step, and whether wait steps hold the magazine's pace, the release comes
// while the menu acts on the press, so the contents list opens and stays.
// A button still held when the list's loop begins is a press there, and
// opens the row under the pointer, as on DOS.
struct ListClick {
  std::string name;
  std::string toItem;  // from the title, the pointer over the item
  std::string press;   // the button's steps
  bool rowOpens = false;

  friend void PrintTo(const ListClick& click, std::ostream* out) { *out << click.name; }
};

class MenuClickShowsTheList : public ::testing::TestWithParam<ListClick> {};

TEST_P(MenuClickShowsTheList, AndARowOnlyWhileTheButtonIsHeld) {
  TempDir dir;
  const MagazineRun run = RunMagazine(dir.Path(), Demo(), GetParam().toItem + GetParam().press + "snap v\n");
  EXPECT_EQ(run.exitCode, 0);
  const auto note = [](const std::string& line) { return line.find(" note ") != std::string::npos; };
  const auto list = std::find_if(run.trace.begin(), run.trace.end(), [](const std::string& line) {
    return line.find(" note contents ") != std::string::npos;
  });
  ASSERT_NE(list, run.trace.end()) << "the contents list never opened";
  const auto opened = std::find_if(std::next(list), run.trace.end(), note);
  if (GetParam().rowOpens) {
    EXPECT_NE(opened, run.trace.end()) << "the held button opened no row";
  } else {
    EXPECT_EQ(opened, run.trace.end()) << "a row of the list opened on the menu's click: " << *opened;
  }
}

constexpr const char* kPaced =
    "wait 500\nclick left\nwait 300\nmove 300 182\nwait 50\nmove 311 179\nwait 50\n";
constexpr const char* kUnpaced = "click left\nmove 300 182\nmove 311 179\n";
constexpr const char* kReviews = "click left\nmove 300 212\nmove 311 209\n";

INSTANTIATE_TEST_SUITE_P(WaitingScript, MenuClickShowsTheList,
                         ::testing::Values(ListClick{"PacedDownUp", kPaced, "down left\nup left\nwait 800\n"},
                                           ListClick{"PacedClick", kPaced, "click left\nwait 800\n"},
                                           ListClick{"DownUp", kUnpaced, "down left\nup left\n"},
                                           ListClick{"Click", kUnpaced, "click left\n"},
                                           ListClick{"ReviewsDownUp", kReviews, "down left\nup left\n"},
                                           ListClick{"HeldIntoTheList", kUnpaced,
                                                     "down left\nwait 400\nup left\n", true}),
                         [](const ::testing::TestParamInfo<ListClick>& param) { return param.param.name; });

// A click on the next-page button, then a snap: the snap waits until the
// page has turned, and shows what a long wait would show.
TEST(WaitingScript, ASnapAfterATurnShowsThePageAtRest) {
  const std::string toGallery =
      "click left\nmove 300 270\nclick left\nmove 420 450\nmove 410 450\nclick left\n";
  TempDir quick;
  TempDir rested;
  const MagazineRun run = RunMagazine(quick.Path(), Demo(), toGallery + "snap b\n");
  const MagazineRun reference = RunMagazine(rested.Path(), Demo(), toGallery + "wait 5000\nsnap b\n");
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_TRUE(Noted(run, "viewer page 2")) << "the page never turned";
  const std::vector<uint8_t> snap = Snap(quick.Path(), "b");
  ASSERT_FALSE(snap.empty());
  EXPECT_TRUE(snap == Snap(rested.Path(), "b")) << "the snap caught the page mid-turn";
}

// A run recorded as the window host records a session, then the recording
// replayed: the recorder's steps and waits reach the same screens.
TEST(WaitingScript, ARecordingOfARunReplaysToTheSameFrames) {
  const std::string script =
      "click left\nmove 300 270\nclick left\nsnap a\nmove 420 450\nmove 410 450\nclick left\nsnap b\n"
      "key esc\nmove 280 140\nclick left\nsnap c\nkey esc\n";
  TempDir first;
  const std::filesystem::path recording = first.Path() / "session.txt";
  MagazineSetup setup;
  std::unique_ptr<host::Recorder> recorder = host::Recorder::Open(recording.string());
  ASSERT_NE(recorder, nullptr);
  setup.wrapHost = [&recorder](host::headless::HeadlessHost& inner) {
    inner.ObserveSteps(
        [&recorder](uint64_t ms, const host::machine::Step& step) { recorder->Began(ms, step); });
    return std::make_unique<host::RelayHost>(inner);
  };
  const MagazineRun original = RunMagazine(first.Path(), Demo(), script, setup);
  recorder.reset();
  ASSERT_EQ(original.exitCode, 0);

  // The snaps were recorded where the first run put them; the replay puts
  // its own in its folder.
  std::ifstream in(recording);
  std::string replay;
  const std::string placed = first.Path().string() + "/";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("snap " + placed, 0) == 0) {
      line = "snap " + line.substr(5 + placed.size());
    }
    replay += line + "\n";
  }
  EXPECT_NE(replay.find("wait "), std::string::npos) << "the recording keeps the run's pace";
  TempDir second;
  const MagazineRun replayed = RunMagazine(second.Path(), Demo(), replay);
  EXPECT_EQ(replayed.exitCode, 0);
  for (const char* name : {"a", "b", "c"}) {
    const std::vector<uint8_t> snap = Snap(first.Path(), name);
    ASSERT_FALSE(snap.empty()) << name;
    EXPECT_TRUE(snap == Snap(second.Path(), name)) << "snap " << name << " differs in the replay";
  }
}

}  // namespace
}  // namespace dovrel::testing
