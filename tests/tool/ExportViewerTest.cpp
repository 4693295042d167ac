// dovrel-tool export: a gallery's title is its name without link marks and
// padding, the issue's text carries the issue's language, and --viewer
// writes the page's folder with the issue and the site beside it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ToolRunner.h"
#include "authoring/IssueBuilder.h"
#include "codec/Cp866.h"
#include "support/IssueFixtures.h"

namespace dovrel::testing {
namespace {

namespace fs = std::filesystem;

// Gallery 1 is opened from the linked text's first paragraph alone, by its third line.
fs::path ExportWithLinkLine(const TempDir& dir, const std::string& utf8Line,
                            std::vector<std::string> extra = {}) {
  authoring::IssueContent issue = SmallIssue();
  // The data file holds text in code page 866, so the UTF-8 line is converted first. This has to
  // happen before BuildDataFile turns the content into bytes.
  issue.texts[0].paragraphs[0].lines[2] = codec::Cp866(utf8Line);
  WriteBytes(dir.Path() / "issue.dat", authoring::BuildDataFile(issue));
  std::vector<std::string> arguments = {"export", (dir.Path() / "issue.dat").string(), "-o",
                                        (dir.Path() / "site").string()};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  const ToolResult result = RunTool(arguments);
  // ASSERT_EQ can't be used in a function that returns a value, so after a failed export the path
  // is still returned and the caller's checks fail as well.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return dir.Path() / "site";
}

// line is plain UTF-8 as a reader would see it, while title is already HTML-escaped, because it is
// searched for in the page's source.
struct TitleCase {
  const char* name;
  const char* line;
  const char* title;
};

void PrintTo(const TitleCase& c, std::ostream* out) {
  *out << c.name;
}

class GalleryTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(GalleryTitle, IsTheNameWithoutLinkMarkAndPadding) {
  TempDir dir;
  const fs::path site = ExportWithLinkLine(dir, GetParam().line);
  const std::string page = ReadText(site / "gallery-001-01.html");
  const std::string title = GetParam().title;
  EXPECT_NE(page.find("<title>Gallery 1: " + title + ", page 1 &#8212;"), std::string::npos)
      << page.substr(0, 400);
  // No --language is passed here, so ru is the default for the issue's own words.
  EXPECT_NE(page.find("&#8250; Gallery 1: <span lang=\"ru\">" + title + "</span>, page 1</header>"),
            std::string::npos)
      << page.substr(0, 600);
  // A mark left in the text would be escaped, so the escaped form is searched for, and over the
  // whole page.
  EXPECT_EQ(page.find("-&gt;"), std::string::npos);
}

// A run of spaces ends the name, so the description after it is dropped, while single spaces stay:
// the story's title keeps all three of its words. The quotes in it come out as &quot;.
INSTANTIATE_TEST_SUITE_P(Export, GalleryTitle,
                         ::testing::Values(TitleCase{"MarkAndDescription",
                                                     "-> Галерея            картинки буквами", "Галерея"},
                                           TitleCase{"MarkWithoutSpace", "->Галерея", "Галерея"},
                                           TitleCase{"PaddedOnTheLeft", "      Галерея  ", "Галерея"},
                                           TitleCase{"SingleSpacesStay", "Рассказ \"Последняя дискета\"",
                                                     "Рассказ &quot;Последняя дискета&quot;"}),
                         [](const ::testing::TestParamInfo<TitleCase>& each) { return each.param.name; });

TEST(Export, TheIssuesTextCarriesTheLanguageGiven) {
  TempDir dir;
  const fs::path site = ExportWithLinkLine(dir, "-> Галерея", {"--language", "uk"});
  const std::string gallery = ReadText(site / "gallery-001-01.html");
  EXPECT_NE(gallery.find("<html lang=\"en\">"), std::string::npos);  // the site's own words
  EXPECT_NE(gallery.find("<div class=\"screen\" lang=\"uk\">"), std::string::npos);
  EXPECT_NE(gallery.find("<span lang=\"uk\">Галерея</span>"), std::string::npos);
  const std::string index = ReadText(site / "index.html");
  // The index names the gallery too, so the language has to reach more than the gallery's own
  // page.
  EXPECT_NE(index.find("<span lang=\"uk\">Галерея</span>"), std::string::npos);
  // Any ru left over would mean that some place still uses the default and ignores the flag.
  EXPECT_EQ(index.find("lang=\"ru\""), std::string::npos);
}

TEST(Export, ViewerFolderHoldsThePageTheIssueAndTheSiteLinkedBothWays) {
  TempDir dir;
  const fs::path built = dir.Path() / "built";
  fs::create_directories(built / "chiptune3");
  // No viewer-files.txt is written, so the export takes the page from the folder's tree.
  WriteBytes(built / "index.html", std::vector<uint8_t>{'<', 'p', '>'});
  // The first byte is zero, which would end a C string at once; a byte vector keeps all four.
  WriteBytes(built / "dovrel-program.wasm", std::vector<uint8_t>{0, 'a', 's', 'm'});
  WriteBytes(built / "chiptune3" / "chiptune3.js", std::vector<uint8_t>{'/', '/'});
  const std::vector<uint8_t> data = authoring::BuildDataFile(SmallIssue());
  fs::create_directories(dir.Path() / "issue");
  WriteBytes(dir.Path() / "issue" / "dovrel4.dat", data);
  WriteBytes(dir.Path() / "issue" / "dovrel4.s3m", std::vector<uint8_t>{'S', 'C', 'R', 'M'});
  const fs::path out = dir.Path() / "out";
  const ToolResult result = RunTool({"export", "--viewer", (dir.Path() / "issue" / "dovrel4.dat").string(),
                                     "-o", out.string(), "--viewer-files", built.string()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ReadText(out / "index.html"), "<p>");
  EXPECT_TRUE(fs::is_regular_file(out / "dovrel-program.wasm"));
  EXPECT_TRUE(fs::is_regular_file(out / "chiptune3" / "chiptune3.js"));
  // Compares every byte, so the data file has to be copied as it is, not parsed and built again.
  EXPECT_EQ(ReadText(out / "dovrel4.dat"), std::string(data.begin(), data.end()));
  EXPECT_EQ(ReadText(out / "dovrel4.s3m"), "SCRM");
  // The site lies one folder below the page, so its link back has to climb one level.
  EXPECT_NE(ReadText(out / "site" / "index.html").find("<a href=\"../index.html\">"), std::string::npos);
}

TEST(Export, ViewerWithoutTheBuiltPageSaysHowToBuildIt) {
  TempDir dir;
  WriteBytes(dir.Path() / "dovrel4.dat", authoring::BuildDataFile(SmallIssue()));
  // The folder none is never created, so the path given by the flag leads nowhere.
  const ToolResult result =
      RunTool({"export", "--viewer", (dir.Path() / "dovrel4.dat").string(), "-o",
               (dir.Path() / "out").string(), "--viewer-files", (dir.Path() / "none").string()});
  // A missing page counts as a failed export, not as a usage error, even though the path came from
  // a flag.
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("cmake --preset web"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace dovrel::testing
