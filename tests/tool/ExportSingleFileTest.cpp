// dovrel-tool export --single-file: the issue goes into the template at its
// one marker as JSON that a script element can hold, the data file and the
// module as base64 (null without a module), the title and language as
// given; a template without its marker, or none, is refused, saying what to
// do. And the folder --viewer writes lists its files in offline.json under
// a key that changes with any file's contents.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ToolRunner.h"
#include "authoring/IssueBuilder.h"
#include "support/IssueFixtures.h"

namespace dovrel::testing {
namespace {

namespace fs = std::filesystem;

// The marker stands on a line of its own with text on both sides, so a test can check that the
// bytes before and after it come through unchanged.
constexpr const char* kTemplate = "<!doctype html><body>\n<!--dovrel-issue-->\n<p>after</p></body>";
// The opening tag the exported page must hold exactly as written here: Folder::Written finds the
// element by it, and the JSON starts right after its last character.
constexpr const char* kElementStart = "<script type=\"application/json\" id=\"dovrel-issue\">";

// Base64 read back the long way round, bit by bit, so that it shares
// nothing with the tool's encoder; nullopt for text that is no base64.
std::optional<std::vector<uint8_t>> FromBase64(const std::string& text) {
  // A digit's place in this string is its six-bit value: 'A' is 0, '0' is 52, '/' is 63.
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  // Bits collect at the low end and `count` says how many are still unread. In "U0NSTQ==", 'U' is
  // 20 and '0' is 52, so bits is 20 * 64 + 52 = 1332 with 12 unread; shifting right by 4 gives 83,
  // the byte 'S', and 4 bits wait for the next digit. Old bits pushed out at the top do no harm,
  // since at most 12 are ever unread.
  uint32_t bits = 0;
  int count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=') {
      // Padding may stand only in the last two places. It adds no bits, so what remains unread at
      // the end, 2 bits after one "=" or 4 after two, is dropped.
      if (i + 2 < text.size()) {
        return std::nullopt;
      }
      continue;
    }
    const size_t value = digits.find(text[i]);
    if (value == std::string::npos) {
      return std::nullopt;
    }
    bits = (bits << 6) | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<uint8_t>((bits >> count) & 0xFF));
    }
  }
  return bytes;
}

// The JSON the tool put in: the element's text, and the value of a key in it
// (a string's text as written, or "null").
struct WrittenIssue {
  std::string page;
  std::string json;
  [[nodiscard]] std::string Value(const std::string& key) const {
    // No space is allowed after the colon, so this matches compact JSON; KeyOf below looks for a
    // space, as offline.json is laid out differently.
    const std::string named = "\"" + key + "\":";
    const size_t at = json.find(named);
    if (at == std::string::npos) {
      return "<missing>";
    }
    const size_t from = at + named.size();
    // A string value has its opening quote at `from`, so only a bare null matches here.
    if (json.compare(from, 4, "null") == 0) {
      return "null";
    }
    size_t end = from + 1;
    while (end < json.size() && json[end] != '"') {
      // A backslash takes the character after it along, so an escaped quote does not end the
      // value. In \"b\" both quotes are stepped over and stay in the result with their
      // backslashes, which is why expected titles are written in escaped form.
      end += json[end] == '\\' ? size_t{2} : size_t{1};
    }
    return json.substr(from + 1, end - from - 1);
  }
};

struct Folder {
  // Must stay the first member: the paths below are initialized from it, and members are
  // initialized in the order they are declared.
  TempDir dir;
  fs::path built = dir.Path() / "built";
  fs::path issue = dir.Path() / "issue";
  // Kept in memory as well as written to disk, so that a test can compare the bytes decoded from
  // the page with what went in.
  std::vector<uint8_t> data = authoring::BuildDataFile(SmallIssue());
  Folder() {
    fs::create_directories(built);
    fs::create_directories(issue);
    WriteText(built / "single.html", kTemplate);
    WriteBytes(issue / "dovrel4.dat", data);
  }
  // Runs the tool on the folder's data file. `extra` goes last, after a command line that is
  // complete without it, and the result is returned unchecked because some tests expect a failure.
  ToolResult Export(const std::vector<std::string>& extra, const fs::path& out) const {
    std::vector<std::string> arguments = {"export",      "--single-file", (issue / "dovrel4.dat").string(),
                                          "-o",          out.string(),    "--viewer-files",
                                          built.string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunTool(arguments);
  }
  WrittenIssue Written(const fs::path& out) const {
    WrittenIssue written;
    written.page = ReadText(out);
    // A page without the element leaves json empty, which the caller has to check before it reads
    // any values.
    const size_t at = written.page.find(kElementStart);
    if (at != std::string::npos) {
      const size_t from = at + std::string(kElementStart).size();
      // The element ends at the first closing tag, as it would in a browser, so a raw "</script>"
      // inside a title would cut the JSON short here and the title would not match.
      written.json = written.page.substr(from, written.page.find("</script>", from) - from);
    }
    return written;
  }
};

struct SingleCase {
  const char* name;
  std::vector<std::string> options;
  std::optional<std::string> module;  // dovrel4.s3m beside the data file
  std::string title;                  // as written in the JSON
  std::string language;
  std::string moduleBase64;  // "null" without one
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SingleCase; without it a failing case would be printed as raw bytes.
void PrintTo(const SingleCase& c, std::ostream* out) {
  *out << c.name;
}

class SingleFile : public ::testing::TestWithParam<SingleCase> {};

TEST_P(SingleFile, HoldsTheIssueAtTheMarker) {
  const SingleCase& c = GetParam();
  Folder folder;
  if (c.module) {
    WriteText(folder.issue / "dovrel4.s3m", *c.module);
  }
  const fs::path out = folder.dir.Path() / "one.html";
  const ToolResult result = folder.Export(c.options, out);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const WrittenIssue written = folder.Written(out);
  ASSERT_FALSE(written.json.empty()) << written.page.substr(0, 300);
  // The template around the element is as it was, and the marker is gone.
  EXPECT_EQ(written.page.find("<!--dovrel-issue-->"), std::string::npos);
  // rfind with position 0 tries only the start of the page, so this is a "starts with" check.
  EXPECT_EQ(written.page.rfind("<!doctype html><body>\n", 0), 0U);
  EXPECT_NE(written.page.find("</script>\n<p>after</p></body>"), std::string::npos);
  // Nothing inside can end the element or start a comment.
  EXPECT_EQ(written.json.find('<'), std::string::npos) << written.json.substr(0, 200);
  EXPECT_EQ(written.Value("title"), c.title);
  EXPECT_EQ(written.Value("language"), c.language);
  EXPECT_EQ(written.Value("module"), c.moduleBase64);
  const std::optional<std::vector<uint8_t>> data = FromBase64(written.Value("data"));
  // Fatal, because the next line dereferences the optional.
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(*data, folder.data);
}

INSTANTIATE_TEST_SUITE_P(
    Export, SingleFile,
    ::testing::Values(SingleCase{"NoModuleIsNull", {}, std::nullopt, "dovrel4", "ru", "null"},
                      // Base64's three endings: no padding, one "=", two.
                      SingleCase{"ModuleOfWholeGroups", {}, "SCRMxy", "dovrel4", "ru", "U0NSTXh5"},
                      SingleCase{"ModuleOneShort", {}, "SCRMx", "dovrel4", "ru", "U0NSTXg="},
                      SingleCase{"ModuleTwoShort", {}, "SCRM", "dovrel4", "ru", "U0NSTQ=="},
                      SingleCase{"TitleAndLanguageGiven",
                                 {"--title", "Выпуск 4", "--language", "uk"},
                                 std::nullopt,
                                 "Выпуск 4",
                                 "uk",
                                 "null"},
                      SingleCase{"TitleThatWouldEndTheElement",
                                 {"--title", "a</script><!-- \"b\" \\c"},
                                 std::nullopt,
                                 "a\\u003c/script>\\u003c!-- \\\"b\\\" \\\\c",
                                 "ru",
                                 "null"}),
    [](const ::testing::TestParamInfo<SingleCase>& each) { return std::string(each.param.name); });

struct RefusedCase {
  const char* name;
  std::optional<std::string> pageTemplate;  // nullopt: no single.html at all
  std::vector<std::string> options;
  int exitCode;
  // A piece of the error text, not the whole message.
  std::string says;
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
  *out << c.name;
}

class SingleFileRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SingleFileRefused, SaysWhatToDoAndWritesNothing) {
  const RefusedCase& c = GetParam();
  Folder folder;
  if (c.pageTemplate) {
    WriteText(folder.built / "single.html", *c.pageTemplate);
  } else {
    // The constructor has already written a good template, so the case without one must take it
    // away.
    fs::remove(folder.built / "single.html");
  }
  const fs::path out = folder.dir.Path() / "one.html";
  const ToolResult result = folder.Export(c.options, out);
  EXPECT_EQ(result.exitCode, c.exitCode);
  EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(out));
}

// A template the tool can't use gives exit code 1, a clash of options 2. WithText keeps the good
// template, so that only the options can be the cause.
INSTANTIATE_TEST_SUITE_P(
    Export, SingleFileRefused,
    ::testing::Values(
        RefusedCase{"NoTemplate", std::nullopt, {}, 1, "cmake --preset web"},
        RefusedCase{"TemplateWithoutMarker", "<html></html>", {}, 1, "cmake --build --preset web"},
        RefusedCase{"TemplateWithTwoMarkers", "<!--dovrel-issue--><!--dovrel-issue-->", {}, 1, "once"},
        RefusedCase{"WithText", kTemplate, {"--text"}, 2, "give one of them"}),
    [](const ::testing::TestParamInfo<RefusedCase>& each) { return std::string(each.param.name); });

TEST(Export, SingleFileWithoutAnOutputAsksForOne) {
  Folder folder;
  // Calls RunTool directly because Folder::Export always passes -o.
  const ToolResult result = RunTool({"export", "--single-file", (folder.issue / "dovrel4.dat").string()});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find("-o FILE.html"), std::string::npos) << result.err;
}

// --- offline.json -----------------------------------------------------------

struct ViewerExport {
  TempDir dir;
  fs::path built = dir.Path() / "built";
  fs::path issue = dir.Path() / "issue";
  ViewerExport() {
    fs::create_directories(built / "chiptune3");
    fs::create_directories(issue);
    WriteText(built / "index.html", "<p>");
    WriteText(built / "dovrel-program.wasm", "asm");
    WriteText(built / "chiptune3" / "chiptune3.js", "//");
    // This file and single.html lie in the built folder but must not turn up in the list the test
    // below expects.
    WriteText(built / "sw.js", "//");
    WriteText(built / "single.html", kTemplate);
    WriteBytes(issue / "dovrel4.dat", authoring::BuildDataFile(SmallIssue()));
  }
  // The folder's offline.json after an export into `name`.
  std::string List(const std::string& name) const {
    // Each call needs a `name` of its own, so that a second export does not land in the folder of
    // the first.
    const fs::path out = dir.Path() / name;
    const ToolResult result = RunTool({"export", "--viewer", (issue / "dovrel4.dat").string(), "-o",
                                       out.string(), "--viewer-files", built.string()});
    // Not an ASSERT, which can't be used in a function that returns a value.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return ReadText(out / "offline.json");
  }
};

std::string KeyOf(const std::string& list) {
  const std::string named = "\"key\": \"";
  const size_t at = list.find(named);
  // The value runs from just after its opening quote to the next quote. "<missing>" has 9
  // characters, so it also fails the length check of 16 below.
  return at == std::string::npos
             ? "<missing>"
             : list.substr(at + named.size(), list.find('"', at + named.size()) - at - named.size());
}

TEST(Export, OfflineListNamesThePagesFilesAndTheIssueButNotTheSite) {
  ViewerExport viewer;
  const std::string list = viewer.List("out");
  EXPECT_NE(list.find("\"files\": [\"chiptune3/chiptune3.js\", \"dovrel-program.wasm\", \"dovrel4.dat\", "
                      "\"index.html\", \"issue.json\"]"),
            std::string::npos)
      << list;
  EXPECT_EQ(KeyOf(list).size(), 16U) << list;
}

struct KeyCase {
  const char* name;
  // Edits the source folders between two exports; the exported folders are left alone.
  std::function<void(ViewerExport&)> change;
  bool keyChanges;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << c.name;
}

class OfflineKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(OfflineKey, FollowsTheContentsOfTheListedFiles) {
  const KeyCase& c = GetParam();
  ViewerExport viewer;
  const std::string before = KeyOf(viewer.List("first"));
  c.change(viewer);
  const std::string after = KeyOf(viewer.List("second"));
  // One comparison covers both directions: a key that stays the same when it should change fails,
  // and so does one that changes without cause.
  EXPECT_EQ(before != after, c.keyChanges) << before << " / " << after;
}

// NothingChanged exports the same input twice, so a key made from the time or the output folder's
// name would fail. OnlyTheTemplateChanged edits a file that is not listed, so the key must stay.
INSTANTIATE_TEST_SUITE_P(
    Export, OfflineKey,
    ::testing::Values(
        KeyCase{"NothingChanged", [](ViewerExport&) {}, false},
        KeyCase{"AnotherIssue",
                [](ViewerExport& v) {
                  authoring::IssueContent issue = SmallIssue();
                  // A single added character is enough to make the rebuilt data file differ.
                  issue.galleries[0].pages[0].lines[0] += "!";
                  WriteBytes(v.issue / "dovrel4.dat", authoring::BuildDataFile(issue));
                },
                true},
        KeyCase{"AModuleAdded", [](ViewerExport& v) { WriteText(v.issue / "dovrel4.s3m", "SCRM"); }, true},
        KeyCase{"AnotherProgram", [](ViewerExport& v) { WriteText(v.built / "dovrel-program.wasm", "asm2"); },
                true},
        // Two files' contents swapped: the same bytes in all, other files.
        KeyCase{"ContentsSwapped",
                [](ViewerExport& v) {
                  // The constructor gave index.html "<p>" and chiptune3.js "//"; a key that
                  // ignored which file holds which bytes could miss this exchange.
                  WriteText(v.built / "index.html", "//");
                  WriteText(v.built / "chiptune3" / "chiptune3.js", "<p>");
                },
                true},
        KeyCase{"OnlyTheTemplateChanged",
                [](ViewerExport& v) { WriteText(v.built / "single.html", "<!--dovrel-issue-->"); }, false}),
    [](const ::testing::TestParamInfo<KeyCase>& each) { return std::string(each.param.name); });

}  // namespace
}  // namespace dovrel::testing
