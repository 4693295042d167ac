// The screen's text through the whole magazine, as a host that reads the
// screen aloud gets it: each screen's own text when it opens, the calling
// screen's again when the viewer gives the screen back, and no text once
// the menu (pictures only) is back.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/IssueBuilder.h"
#include "e2e/MagazineRun.h"
#include "host/NullHost.h"
#include "support/IssueFixtures.h"

namespace dovrel::testing {
namespace {

class ScreenTextRecorder final : public host::RelayHost {
 public:
  ScreenTextRecorder(host::Host& inner, std::vector<std::string>& texts) : RelayHost(inner), texts_(texts) {}
  void ScreenText(std::string_view cp866Lines) override { texts_.emplace_back(cp866Lines); }

 private:
  std::vector<std::string>& texts_;
};

// The texts in order, each named by a letter: the same text the same
// letter, no text "-".
std::string Shape(const std::vector<std::string>& texts) {
  std::map<std::string, char> letters;
  std::string shape;
  for (const std::string& text : texts) {
    if (text.empty()) {
      shape += '-';
      continue;
    }
    const auto [it, added] = letters.emplace(text, static_cast<char>('A' + letters.size()));
    shape += it->second;
  }
  return shape;
}

struct VisitCase {
  const char* name;
  const char* script;
  const char* shape;
};

void PrintTo(const VisitCase& c, std::ostream* out) {
  *out << c.name;
}

class ScreenTextThroughTheMagazine : public ::testing::TestWithParam<VisitCase> {};

TEST_P(ScreenTextThroughTheMagazine, FollowsTheScreens) {
  const VisitCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> texts;
  MagazineSetup setup;
  setup.wrapHost = [&texts](host::headless::HeadlessHost& inner) {
    return std::make_unique<ScreenTextRecorder>(inner, texts);
  };
  const MagazineRun run = RunMagazine(dir.Path(), authoring::BuildDataFile(SmallIssue()), c.script, setup);
  ASSERT_EQ(run.exitCode, 0) << run.console;
  EXPECT_EQ(Shape(texts), c.shape);
}

// Menu items at (280, 140), (300, 180), (320, 270); a section's first title at (300, 155).
INSTANTIATE_TEST_SUITE_P(
    Visits, ScreenTextThroughTheMagazine,
    ::testing::Values(
        VisitCase{"ReaderAndBack",
                  "click left\nwait 200\nmove 280 140\nwait 20\nclick left\nwait 400\nkey esc\nwait 300\n",
                  "-A-"},
        VisitCase{"GalleryFromTheMenu",
                  "click left\nwait 200\nmove 320 270\nwait 20\nclick left\nwait 400\nkey esc\nwait 300\n",
                  "-A-"},
        VisitCase{"ContentsItsGalleryAndBack",
                  "click left\nwait 200\nmove 300 180\nwait 20\nclick left\nwait 400\nmove 300 155\nwait 20\n"
                  "click left\nwait 400\nkey esc\nwait 300\nkey esc\nwait 300\n",
                  "-ABA-"}),
    [](const ::testing::TestParamInfo<VisitCase>& each) { return std::string(each.param.name); });

}  // namespace
}  // namespace dovrel::testing
