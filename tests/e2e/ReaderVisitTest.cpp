// A reader's visit through every screen, compared at each stop with golden
// images: the title, the menu and a highlight, the linked text with a bar, a
// link's gallery turned both ways, back on the same page, the section lists
// and a title in each.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "authoring/IssueBuilder.h"
#include "e2e/MagazineRun.h"
#include "support/IssueFixtures.h"

namespace dovrel::testing {
namespace {

// Coordinates: menu items at (280, 140), (300, 180), (300, 220), (320, 270),
// (350, 320); the linked text's column at (300, 102), 17 pixels a row; the
// gallery's next zone x > 620 and previous x < 10 (both re-arm only after a
// movement the other way).
constexpr const char* kVisit = R"(
snap visit-title
click left
wait 200
snap visit-menu
move 280 140
wait 20
snap visit-menu-item1
click left
wait 400
snap visit-reader
move 320 125
wait 20
snap visit-reader-bar
click left
wait 400
snap visit-viewer-link
move 600 200
move 590 200
move 630 200
wait 400
snap visit-viewer-page2
move 20 200
move 25 200
move 5 200
wait 400
snap visit-viewer-back
click right
wait 400
snap visit-reader-back
move 400 300
move 630 300
wait 400
snap visit-reader-page2
key esc
wait 300
move 300 180
wait 20
click left
wait 400
move 100 155
wait 20
snap visit-contents
click left
wait 400
click right
wait 400
snap visit-contents-back
key esc
wait 300
move 320 270
wait 20
click left
wait 400
snap visit-viewer-menu
key esc
wait 300
move 300 220
wait 20
click left
wait 400
move 100 172
wait 20
snap visit-contents3
key esc
wait 300
)";

TEST(ReaderVisit, EveryScreenLooksAsItShould) {
  TempDir dir;
  const MagazineRun run = RunMagazine(dir.Path(), authoring::BuildDataFile(SmallIssue()), kVisit);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.liveBlocksAtEnd, 0U);
  for (const char* name :
       {"title", "menu", "menu-item1", "reader", "reader-bar", "viewer-link", "viewer-page2", "viewer-back",
        "reader-back", "reader-page2", "contents", "contents-back", "viewer-menu", "contents3"}) {
    ExpectSnapshotMatchesGolden(dir.Path(), std::string("visit-") + name);
  }
}

}  // namespace
}  // namespace dovrel::testing
