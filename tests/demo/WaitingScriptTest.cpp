// Scripts without a `wait` on the demo issue: each step runs when the
// magazine waits for input, so a click reaches the loop that acts on it and
// a snap shows the screen the magazine rests on.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/MagazineRun.h"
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

}  // namespace
}  // namespace dovrel::testing
