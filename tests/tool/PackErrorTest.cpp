// pack refuses a source with an error, names the file and line, and writes
// nothing: a table of one edit each to an unpacked issue.

#include <gtest/gtest.h>

#include <functional>

#include "ToolRunner.h"
#include "authoring/IssueBuilder.h"
#include "codec/Png.h"
#include "support/IssueFixtures.h"
#include "support/TestNames.h"

namespace dovrel::testing {
namespace {

namespace fs = std::filesystem;

// Line `number` (1-based) of a text file replaced by `lines` (which may be
// several, or none).
void ReplaceLine(const fs::path& file, int number, const std::vector<std::string>& lines) {
  // Splits the text at '\n', swaps one element of the list, then joins the list again with a line
  // end after each element. An element may itself hold line ends, as the results of Repeat do, and
  // then becomes several lines in the file.
  const std::string text = ReadText(file);
  std::vector<std::string> all;
  // A line end at the very end of the file yields no extra empty line, because `at` then equals
  // the size and the loop stops. A last line without a line end has `end` at npos, and substr cuts
  // the oversized length down to the rest of the text.
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    all.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  // `number` must name an existing line, from 1 to the count of lines, since erase may not be
  // given the end iterator.
  all.erase(all.begin() + (number - 1));
  all.insert(all.begin() + (number - 1), lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : all) {
    out += line + "\n";
  }
  WriteText(file, out);
}

// The text goes in exactly as given. The cases count on the unpacked file ending in a line end, as
// otherwise the first added line would join the last old one.
void Append(const fs::path& file, const std::string& text) {
  WriteText(file, ReadText(file) + text);
}

// `times` lines, without a line end after the last.
std::string Repeat(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += (i > 0 ? "\n" : "") + line;
  }
  return out;
}

// Builds the indices row by row, one byte per pixel, under a palette of zeros, so a case built on
// it is about size or pixel values and not colours. ASSERT_EQ leaves only this function, which is
// why it returns void; the caller's edit goes on.
void WritePng(const fs::path& file, int width, int height, uint8_t (*pixel)(int x, int y)) {
  std::vector<uint8_t> indices;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      indices.push_back(pixel(x, y));
    }
  }
  std::array<uint8_t, 768> palette{};
  ASSERT_EQ(codec::WritePngIndexed(file.string(), width, height, indices, palette), "");
}

// One row of the table: a single edit to the unpacked source and the message it must cause.
// `expected` is searched for as a substring, so a row that ends at "error: " fixes the place and
// leaves the wording after it free.
struct PackCase {
  const char* name;
  std::function<void(const fs::path& src)> edit;
  std::string expected;  // "FILE:LINE: PLACE: error: ..." with FILE relative to the source folder
};

// The table is built on the first call and lives to the end of the program, so the tests can hold
// references into it and the suite can take its size.
const std::vector<PackCase>& Cases() {
  static const std::vector<PackCase> cases = {
      {"a character code page 866 lacks",
       [](const fs::path& src) { ReplaceLine(src / "galleries/003.txt", 4, {"Цена: 5 €"}); },
       "galleries/003.txt:4: gallery 3, page 1, line 2: error: column 9: character '€' (U+20AC) has no code "
       "in "
       "code page 866"},
      {"a gallery line too long",
       [](const fs::path& src) { ReplaceLine(src / "galleries/003.txt", 5, {std::string(86, 'a')}); },
       "galleries/003.txt:5: gallery 3, page 1, line 3: error: line of 86 characters; a gallery line holds "
       "at most 85"},
      {"a gallery page of 17 lines",
       [](const fs::path& src) { ReplaceLine(src / "galleries/003.txt", 3, {Repeat("строка", 13)}); },
       "galleries/003.txt:19: gallery 3, page 1: error: page of 17 lines; a page holds at most 16"},
      {"a gallery of 31 pages",
       [](const fs::path& src) { Append(src / "galleries/003.txt", Repeat("=== page", 29) + "\n"); },
       "galleries/003.txt:43: gallery 3: error: a 31st page: a gallery holds at most 30 pages"},
      {"gallery text before its first page",
       [](const fs::path& src) { ReplaceLine(src / "galleries/003.txt", 1, {"Заголовок"}); },
       "galleries/003.txt:1: gallery 3: error: text before the first '=== page' line"},
      {"a text line without a marker",
       [](const fs::path& src) { ReplaceLine(src / "texts/1.txt", 8, {"ещё одна"}); },
       "texts/1.txt:8: text 1, page 1, paragraph 1: error: a line must start with '* ', '~ ', '[N] ', '===' "
       "or '#'"},
      {"a link that is not a number",
       [](const fs::path& src) { ReplaceLine(src / "texts/1.txt", 7, {"[один] ссылка"}); },
       "texts/1.txt:7: text 1, page 1, paragraph 1: error: expected '[N] TEXT' or '~ TEXT', with N a gallery "
       "number"},
      {"an empty first line", [](const fs::path& src) { ReplaceLine(src / "texts/1.txt", 10, {"*"}); },
       "texts/1.txt:10: text 1, page 1, paragraph 2, slot 0: error: a paragraph's first line cannot be "
       "empty"},
      {"a text line too long",
       [](const fs::path& src) { ReplaceLine(src / "texts/2.txt", 5, {"* " + std::string(81, 'b')}); },
       "texts/2.txt:5: text 2, page 1, paragraph 1, slot 0: error: line of 81 characters; a text line holds "
       "at most 80"},
      {"a paragraph of 13 lines",
       [](const fs::path& src) { ReplaceLine(src / "texts/1.txt", 8, {Repeat("[5] ещё", 10)}); },
       "texts/1.txt:17: text 1, page 1, paragraph 1: error: an 11th line after the first"},
      {"a text of 5 pages",
       [](const fs::path& src) {
         Append(src / "texts/1.txt", "=== page\n* три\n=== page\n* четыре\n=== page\n* пять\n");
       },
       "texts/1.txt:30: text 1, page 5: error: a 5th page: a text entry holds at most 4 pages"},
      {"an unknown manifest key",
       [](const fs::path& src) {
         ReplaceLine(src / "issue.txt", 7, {"total-size = auto", "colour = red"});
       },
       "issue.txt:8: error: unknown key 'colour' in this section"},
      {"a bad implode setting",
       [](const fs::path& src) { ReplaceLine(src / "issue.txt", 11, {"implode = binary 8192"}); },
       "issue.txt:11: error: implode: expected 'binary' or 'ascii' and a dictionary size of 1024, 2048 or "
       "4096"},
      {"a count above capacity",
       [](const fs::path& src) { ReplaceLine(src / "issue.txt", 5, {"galleries = 101"}); },
       "issue.txt:2: directory: error: galleries = 101: the directory holds at most 100"},
      {"a missing picture", [](const fs::path& src) { fs::remove(src / "pictures/02.png"); },
       "pictures/02.png: picture 2: error: "},
      {"a picture of the wrong size",
       [](const fs::path& src) {
         // The lambda captures nothing, so it converts to the plain function pointer that WritePng
         // takes.
         WritePng(src / "pictures/02.png", 320, 200, [](int, int) { return uint8_t{1}; });
       },
       "pictures/02.png: picture 2: error: "},
      {"a line past the screen's edge",
       [](const fs::path& src) { ReplaceLine(src / "galleries/002.txt", 5, {std::string(79, 'w')}); },
       "galleries/002.txt:5: gallery 2, page 1, line 3: error: "},
      {"a link beyond galleryCount",
       [](const fs::path& src) { ReplaceLine(src / "texts/1.txt", 12, {"[77] ссылка"}); },
       "texts/1.txt:12: text 1, page 1, paragraph 2, slot 2: error: the line opens gallery 77, beyond "
       "galleryCount 12"},
      {"no gallery for the menu",
       [](const fs::path& src) { ReplaceLine(src / "issue.txt", 5, {"galleries = 11"}); },
       "issue.txt:2: directory: error: main menu item 4 opens gallery 12, beyond galleryCount 11"},
      {"a band frame too big for its buffer",
       [](const fs::path& src) {
         // At one byte per pixel, 640 * 90 gives the 57600 bytes named in the message. The pixels
         // alternate between 1 and 2 in both directions, so no pixel is 0.
         WritePng(src / "sprites/01.png", 640, 90,
                  [](int x, int y) { return static_cast<uint8_t>(1 + (x + y) % 2); });
       },
       "sprites/01.png: sprite 1: error: its data of 57600 bytes does not fit the drawer's buffer"},
  };
  return cases;
}

// The parameter is an index into Cases(), not the case itself.
class Pack : public ::testing::TestWithParam<size_t> {};

// The source comes from the tool's own unpack, so the line numbers in the table refer to the
// layout unpack writes. A change to that layout or to SmallIssue() can shift them without pack
// being at fault.
TEST_P(Pack, RefusesTheSourceAndSaysWhere) {
  const PackCase& c = Cases()[GetParam()];
  TempDir dir;
  WriteBytes(dir / "in.dat", authoring::BuildDataFile(SmallIssue()));
  ASSERT_EQ(RunTool({"unpack", (dir / "in.dat").string(), "-o", (dir / "src").string()}).exitCode, 0);
  c.edit(dir / "src");
  const ToolResult pack = RunTool({"pack", (dir / "src").string(), "-o", (dir / "out.dat").string()});
  EXPECT_EQ(pack.exitCode, 1) << pack.err;
  // The tool reports the path it was given, so the source folder is put in front of the relative
  // name. Other messages may stand before or after this one.
  EXPECT_NE(pack.err.find((dir / "src").string() + "/" + c.expected), std::string::npos)
      << "expected: " << c.expected << "\n"
      << pack.err;
  EXPECT_NE(pack.err.find("nothing written"), std::string::npos) << pack.err;
  // Neither the output nor the .checking file beside it may remain after a refusal.
  EXPECT_FALSE(fs::exists(dir / "out.dat"));
  EXPECT_FALSE(fs::exists(dir / "out.dat.checking"));
}

// Range leaves out its end, so the indices run from 0 to size - 1, and a new row in the table
// becomes a test without a change here.
INSTANTIATE_TEST_SUITE_P(Edits, Pack, ::testing::Range<size_t>(0, Cases().size()), NamedByIndex(Cases));

}  // namespace
}  // namespace dovrel::testing
