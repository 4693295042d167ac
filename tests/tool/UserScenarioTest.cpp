// As a user would: read the help, unpack an issue, edit a gallery page in
// its text file, pack, check.

#include <gtest/gtest.h>

#include "ToolRunner.h"
#include "authoring/IssueBuilder.h"
#include "authoring/IssueEntries.h"
#include "codec/Cp866.h"
#include "support/IssueFixtures.h"

namespace dovrel::testing {
namespace {

// Goes through the tool's commands in the order of a user's work, then reads the result back
// without the tool to see that page 2 changed and page 3 did not.
TEST(UserScenario, EditAGalleryPageThenPackAndCheck) {
  TempDir dir;
  EXPECT_EQ(RunTool({"--help"}).exitCode, 0);
  WriteBytes(dir / "dovrel4.dat", authoring::BuildDataFile(SmallIssue()));
  ASSERT_EQ(RunTool({"unpack", (dir / "dovrel4.dat").string(), "-o", (dir / "issue").string()}).exitCode, 0);

  // Page 2 of gallery 12 gets new text, one line of it in colour 15.
  const std::filesystem::path page = dir / "issue/galleries/012.txt";
  std::string text = ReadText(page);
  // The replaced range starts at page 2's marker and stops just before page 3's. The new text
  // therefore brings its own marker and must end in a line end, or page 3's marker would join its
  // last line.
  const size_t from = text.find("=== page 2\n");
  const size_t to = text.find("=== page 3\n");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  text.replace(from, to - from,
               "=== page 2\n"
               "Новая страница\n"
               "\n"
               "@X015Эта строка белая,@X194 а эта снова обычная.\n");
  WriteText(page, text);

  const ToolResult pack = RunTool({"pack", (dir / "issue").string(), "-o", (dir / "new.dat").string()});
  ASSERT_EQ(pack.exitCode, 0) << pack.err;
  // Exit code 0 alone would let an error message printed beside a success go unnoticed.
  EXPECT_EQ(pack.err.find("error:"), std::string::npos) << pack.err;
  const ToolResult check = RunTool({"check", (dir / "new.dat").string()});
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_NE(check.out.find("no errors"), std::string::npos) << check.out;

  const std::vector<ExplodedEntry> entries = ExplodeEntries(ReadBytes(dir / "new.dat"));
  // The sprite bank is element 0 and the three pictures are 1 to 3, so gallery n is at 3 + n, and
  // gallery 12 at 15.
  const authoring::Gallery gallery = authoring::ParseGallery(entries[3 + 12].bytes);
  ASSERT_EQ(gallery.pages.size(), 3u);
  const std::vector<std::string> expected = {
      codec::Cp866("Новая страница"), "", codec::Cp866("@X015Эта строка белая,@X194 а эта снова обычная.")};
  // The empty line in the middle must survive as a line of its own, and the @X codes stay in the
  // text as typed.
  EXPECT_EQ(gallery.pages[1].lines, expected);
  EXPECT_EQ(gallery.pages[2].lines.size(), 7u) << "page 3 stays as it was";
}

}  // namespace
}  // namespace dovrel::testing
