// The main menu through the whole magazine: every item's highlight under
// the pointer, compared with golden images, then out through item 5 with
// the credits and exit code 0.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "authoring/IssueBuilder.h"
#include "codec/Cp866.h"
#include "e2e/MagazineRun.h"
#include "support/IssueFixtures.h"

namespace dovrel::testing {
namespace {

TEST(MenuHighlights, EachItemHighlightsUnderThePointerAndItemFiveLeaves) {
  // A point inside each item's zone, and (320, 200), between items 2 and 3.
  const std::string script =
      "click left\nwait 300\n"
      "snap menu-none\n"
      "move 280 140\nwait 20\nsnap menu-item1\n"
      "move 300 180\nwait 20\nsnap menu-item2\n"
      "move 300 220\nwait 20\nsnap menu-item3\n"
      "move 320 270\nwait 20\nsnap menu-item4\n"
      "move 350 320\nwait 20\nsnap menu-item5\n"
      "move 320 200\nwait 20\nsnap menu-between\n"
      "move 350 320\nwait 20\nclick left\nwait 300\n";
  TempDir dir;
  const MagazineRun run = RunMagazine(dir.Path(), authoring::BuildDataFile(SmallIssue()), script);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.liveBlocksAtEnd, 0U);
  EXPECT_TRUE(run.console.ends_with(
      codec::Cp866("Для настройки звукового устройства используйте параметр \"/Sound\"") + "\r\n"));
  for (const char* name : {"menu-item1", "menu-item2", "menu-item3", "menu-item4", "menu-item5"}) {
    ExpectSnapshotMatchesGolden(dir.Path(), name);
  }
  ExpectSnapshotMatchesGolden(dir.Path(), "menu-none");
  // Back between items nothing is highlighted: every strip was put back
  // exactly, and the screen is the bare menu again.
  const auto read = [&dir](const char* name) {
    std::ifstream in(dir / (std::string(name) + ".idx"), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(read("menu-between"), read("menu-none"));
}

}  // namespace
}  // namespace dovrel::testing
