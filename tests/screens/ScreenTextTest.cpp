// The text the screens hand the host for screen readers: always the text
// that is on the screen when the screen rests, read back from its pixels with
// the test font, whether the screen opened, turned a page, or came back from
// the viewer; ink escapes and trailing blanks are not read.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "screens/ScreensFixture.h"

namespace dovrel::screens::test {
namespace {

// The rows of a text column as the screen shows them, in the form of the
// host's screen text: each row ended by '\n', trailing blanks and trailing
// empty rows left out.
std::string ColumnText(const std::vector<std::string>& rows) {
  std::vector<std::string> lines = rows;
  while (!lines.empty() && lines.back().empty()) {
    lines.pop_back();
  }
  std::string text;
  for (std::string line : lines) {
    while (!line.empty() && line.back() == ' ') {
      line.pop_back();
    }
    text += line + "\n";
  }
  return text;
}

enum class Screen { kReader, kContents, kViewer };

struct TextCase {
  const char* name;
  Screen screen;
  std::vector<std::string> steps;  // half a second apart
  std::function<void(authoring::IssueContent&)> change = nullptr;
};

class ScreenTextFollowsTheScreen : public ::testing::TestWithParam<TextCase> {};

TEST_P(ScreenTextFollowsTheScreen, ItIsTheTextOnTheScreen) {
  const TextCase& c = GetParam();
  authoring::IssueContent content = BaseContent();
  if (c.change) {
    c.change(content);
  }
  ScreensRig rig(content);
  const std::string script = Slow(c.steps);
  std::vector<std::string> rows;
  switch (c.screen) {
    case Screen::kReader:
      ASSERT_TRUE(rig.RunWith(script, [&] { rig.Reader().Run(); }));
      rows = rig.glyphs.Column(rig.Screen(), 10, 102, 17, 17);
      break;
    case Screen::kContents:
      rig.shared.SelectedEntry = 3;
      ASSERT_TRUE(rig.RunWith(script, [&] { rig.Contents().Run(); }));
      rows = rig.glyphs.Column(rig.Screen(), 10, 150, 17, 13);
      break;
    case Screen::kViewer:
      rig.shared.SelectedEntry = 2;  // three pages
      rig.shared.ViewerFromMenu = 1;
      ASSERT_TRUE(rig.RunWith(script, [&] {
        rig.mouse.ReadMouse();
        rig.Viewer().Run();
      }));
      rows = rig.glyphs.Column(rig.Screen(), 10, 102, 16, 16);
      break;
  }
  const std::string shown = ColumnText(rows);
  ASSERT_NE(shown, "") << "the case shows no text: it tests nothing";
  EXPECT_EQ(rig.host.LastScreenText(), shown);
}

void EscapedHeading(authoring::IssueContent& content) {
  content.texts[0].paragraphs[0].lines[0] = "@X194T1 heading   ";
}
void BlankEndedGalleryLine(authoring::IssueContent& content) {
  content.galleries[1].pages[0].lines[0] += "     ";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenTextFollowsTheScreen,
    ::testing::Values(TextCase{"ReaderOpened", Screen::kReader, {}},
                      TextCase{"ReaderTurnedForward", Screen::kReader, {"move 630 220"}},
                      TextCase{"ReaderTurnedForwardAndBack", Screen::kReader, {"move 630 220", "move 0 220"}},
                      // Link 1a opens gallery 1; the reader's page comes back after it.
                      TextCase{"ReaderBackFromTheViewer",
                               Screen::kReader,
                               {"move 400 125", "click left", "key esc", "move 400 300"}},
                      TextCase{"ReaderInkEscapeAndBlanks", Screen::kReader, {}, EscapedHeading},
                      TextCase{"ContentsOpened", Screen::kContents, {"move 300 100"}},
                      TextCase{"ContentsBackFromTheViewer",
                               Screen::kContents,
                               {"move 300 155", "click left", "key esc", "move 300 100"}},
                      TextCase{"ViewerOpened", Screen::kViewer, {}},
                      TextCase{"ViewerTurnedForward", Screen::kViewer, {"move 300 300", "move 630 300"}},
                      TextCase{"ViewerTrailingBlanks", Screen::kViewer, {}, BlankEndedGalleryLine}),
    [](const ::testing::TestParamInfo<TextCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace dovrel::screens::test
