// dovrel-tool export --viewer: the page's files are exactly the ones the
// built page lists, each a regular file or the export fails naming it; the
// issue's module is found by the data file's name in any case or given,
// and issue.json tells the page the title, the language and the module.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ToolRunner.h"
#include "authoring/IssueBuilder.h"
#include "support/IssueFixtures.h"
#include "support/TestNames.h"

namespace dovrel::testing {
namespace {

namespace fs = std::filesystem;

// The one nested entry, chiptune3/chiptune3.js, makes the tests cover subfolders too. The size is
// part of the type: with a count larger than the names, the tail would be empty views and
// BuiltPage would try to write to the folder itself.
constexpr std::array<std::string_view, 6> kListed = {"index.html",        "dovrel.js",
                                                     "dovrel.css",        "dovrel-program.wasm",
                                                     "dovrel-program.js", "chiptune3/chiptune3.js"};

// A built page as the browser build leaves it: the listed files, the list,
// the single file's template and a file nobody listed.
fs::path BuiltPage(const TempDir& dir, bool withList = true) {
  fs::path built = dir.Path() / "built";
  // Creating the nested folder creates built on the way, so both exist before the loop writes into
  // them.
  fs::create_directories(built / "chiptune3");
  // The list opens with a line that names no file, so a successful export also shows that such #
  // lines are skipped.
  std::string list = "# the page's files\n";
  for (const std::string_view file : kListed) {
    // Each file's text holds its own name, so a file copied under another's name fails
    // ExpectPageFilesIn.
    WriteText(built / file, "page file " + std::string{file});
    list += std::string{file} + "\n";
  }
  if (withList) {
    WriteText(built / "viewer-files.txt", list);
  }
  // Written with or without the list, because both ways of choosing files have to leave it out.
  WriteText(built / "single.html", "<!--dovrel-issue-->");
  return built;
}

fs::path WriteIssue(const TempDir& dir, const std::string& name) {
  // Succeeds when the folder is already there, so one test can write several issues side by side.
  // The folder is a sibling of built, which the "../issue/dovrel4.dat" entry in Spoil relies on.
  fs::create_directories(dir.Path() / "issue");
  WriteBytes(dir.Path() / "issue" / name, authoring::BuildDataFile(SmallIssue()));
  return dir.Path() / "issue" / name;
}

ToolResult ExportViewer(const fs::path& data, const fs::path& built, const fs::path& out,
                        std::vector<std::string> extra = {}) {
  // The page folder is always passed by flag here, so a test of how the tool finds the page by
  // itself has to build its own command line.
  std::vector<std::string> arguments = {"export",     "--viewer",       data.string(), "-o",
                                        out.string(), "--viewer-files", built.string()};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return RunTool(arguments);
}

// Checks only that the listed files arrived unchanged. It doesn't notice additional files, so a
// test that cares about those has to look for them by name.
void ExpectPageFilesIn(const fs::path& out) {
  for (const std::string_view file : kListed) {
    EXPECT_EQ(ReadText(out / file), "page file " + std::string{file});
  }
}

TEST(ExportViewerFolder, CopiesExactlyTheListedFilesBesideTheIssue) {
  TempDir dir;
  const fs::path built = BuiltPage(dir);
  WriteText(built / "notes.txt", "not the page's");
  const fs::path out = dir.Path() / "out";
  const ToolResult result = ExportViewer(WriteIssue(dir, "dovrel4.dat"), built, out);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ExpectPageFilesIn(out);
  EXPECT_FALSE(fs::exists(out / "notes.txt"));
  EXPECT_FALSE(fs::exists(out / "single.html"));
  EXPECT_FALSE(fs::exists(out / "viewer-files.txt"));
  EXPECT_TRUE(fs::is_regular_file(out / "dovrel4.dat"));
  EXPECT_TRUE(fs::is_regular_file(out / "site" / "index.html"));
}

TEST(ExportViewerFolder, WithoutAListTakesTheTreeButTheIssuesOwnFiles) {
  TempDir dir;
  // No list is written, so the tool has to choose from the tree itself.
  const fs::path built = BuiltPage(dir, false);
  // A developer's run of the page leaves an issue in the build.
  WriteText(built / "dovrel4.s3m", "another issue's music");
  fs::create_directories(built / "site");
  WriteText(built / "site" / "index.html", "another issue's site");
  const fs::path out = dir.Path() / "out";
  // plain.dat has no module beside it, so a dovrel4.s3m in the output could only have come from
  // the page folder.
  const ToolResult result = ExportViewer(WriteIssue(dir, "plain.dat"), built, out);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ExpectPageFilesIn(out);
  EXPECT_FALSE(fs::exists(out / "single.html"));
  EXPECT_FALSE(fs::exists(out / "dovrel4.s3m"));
  // The export writes its own site to this very path, so the content is compared; existence would
  // prove nothing.
  EXPECT_NE(ReadText(out / "site" / "index.html"), "another issue's site");
}

// An installed tool takes the page installed with it, found from its own
// folder, with no flag and no variable.
TEST(ExportViewerFolder, AnInstalledToolTakesThePageInstalledBesideIt) {
  TempDir dir;
  const fs::path prefix = dir.Path() / "usr";
  fs::create_directories(prefix / "bin");
  // Only the parent is made: rename doesn't create missing folders, and web itself comes into
  // being with the move below.
  fs::create_directories(prefix / "share" / "dovrel");
  // A copy gives the tool a folder of its own, prefix/bin, from which the page lies at
  // ../share/dovrel/web.
  fs::copy_file(ToolBinary(), prefix / "bin" / "dovrel-tool");
  // Moving the page, not copying it, leaves nothing at the old place that the tool could pick up
  // instead.
  fs::rename(BuiltPage(dir), prefix / "share" / "dovrel" / "web");
  const fs::path out = dir.Path() / "out";
  // env -u drops the variable for this run, so a value set in the tester's shell can't supply the
  // page and hide a failed search.
  const ToolResult result =
      RunProgram("env", {"-u", "DOVREL_VIEWER_FILES", (prefix / "bin" / "dovrel-tool").string(), "export",
                         "--viewer", WriteIssue(dir, "dovrel4.dat").string(), "-o", out.string()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ExpectPageFilesIn(out);
}

// A page folder with one fault; the export fails naming the file and
// writes nothing.
enum class Fault {
  kListedFileMissing,
  kListedFileASymlink,
  kListedFileAFifo,
  kListedFileAFolder,
  kListLeavesTheFolder,
  kListNamesTheIssuesModule,
  kNoProgram,
  kListWithoutTheProgram,
};

// named and reason are looked up as two separate substrings of the error output, so the wording
// between them may change freely.
struct BrokenPageCase {
  // Becomes the suffix of the test's name, so it has to be unique in the table and made of letters
  // and digits.
  const char* name;
  bool withList;
  Fault fault;
  const char* named;   // what the message names
  const char* reason;  // and why
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes; it has to stay in the namespace of the type.
void PrintTo(const BrokenPageCase& c, std::ostream* out) {
  *out << c.name;
}

// Runs on a finished BuiltPage and before the export. The assertion inside leaves only this
// function, so the calling test would go on after a failed mkfifo.
void Spoil(const fs::path& built, Fault fault) {
  switch (fault) {
    case Fault::kListedFileMissing:
      fs::remove(built / "dovrel.css");
      break;
    case Fault::kListedFileASymlink:
      fs::remove(built / "dovrel.js");
      // The target is relative to the link's own folder, so the link leads to a real listed file.
      // The refusal is thus for being a link, not for leading nowhere.
      fs::create_symlink("index.html", built / "dovrel.js");
      break;
    case Fault::kListedFileAFifo:
      fs::remove(built / "dovrel.css");
      // Opening a FIFO to read blocks until a writer comes, so the tool has to look at the file's
      // type before opening it; otherwise this case would hang, not fail. mkfifo also needs the
      // name free, hence the removal first.
      ASSERT_EQ(::mkfifo((built / "dovrel.css").c_str(), 0600), 0);
      break;
    case Fault::kListedFileAFolder:
      fs::remove(built / "dovrel.js");
      fs::create_directory(built / "dovrel.js");
      break;
    case Fault::kListLeavesTheFolder:
      WriteText(built / "viewer-files.txt", "index.html\n../issue/dovrel4.dat\n");
      break;
    case Fault::kListNamesTheIssuesModule:
      // No dovrel4.s3m lies in the page folder, yet the expected reason is whose file it is: the
      // name has to be judged before the file is looked for.
      WriteText(built / "viewer-files.txt", "index.html\ndovrel4.s3m\n");
      break;
    case Fault::kNoProgram:
      // The list still names the program, but its absence is expected to bring the advice to build
      // the page, unlike the stylesheet's plain "missing".
      fs::remove(built / "dovrel-program.wasm");
      break;
    case Fault::kListWithoutTheProgram:
      // Here the program is in the folder and only the list lacks it, the reverse of the case
      // above.
      WriteText(built / "viewer-files.txt", "index.html\ndovrel.js\n");
      break;
  }
}

// The tree's cases (no list) spoil the same files as the list's.
const BrokenPageCase kBrokenPages[] = {
    {"ListedFileMissing", true, Fault::kListedFileMissing, "dovrel.css", "missing"},
    {"ListedFileASymlink", true, Fault::kListedFileASymlink, "dovrel.js", "symbolic link"},
    {"ListedFileAFifo", true, Fault::kListedFileAFifo, "dovrel.css", "not a regular file"},
    {"ListedFileAFolder", true, Fault::kListedFileAFolder, "dovrel.js", "not a regular file"},
    {"TreeFileASymlink", false, Fault::kListedFileASymlink, "dovrel.js", "symbolic link"},
    {"TreeFileAFifo", false, Fault::kListedFileAFifo, "dovrel.css", "not a regular file"},
    {"ListLeavesTheFolder", true, Fault::kListLeavesTheFolder, "viewer-files.txt:2", "not a path inside"},
    {"ListNamesTheIssuesModule", true, Fault::kListNamesTheIssuesModule, "viewer-files.txt:2",
     "the issue's own file"},
    {"NoProgram", true, Fault::kNoProgram, "built", "cmake --preset web"},
    {"ListWithoutTheProgram", true, Fault::kListWithoutTheProgram, "dovrel-program.wasm", "does not list"},
};

class BrokenPage : public ::testing::TestWithParam<BrokenPageCase> {};

TEST_P(BrokenPage, FailsNamingTheFileAndWritesNothing) {
  TempDir dir;
  const fs::path built = BuiltPage(dir, GetParam().withList);
  Spoil(built, GetParam().fault);
  const fs::path out = dir.Path() / "out";
  const ToolResult result = ExportViewer(WriteIssue(dir, "dovrel4.dat"), built, out);
  // 1 is the code for an export that failed; the usage errors in these tests give 2.
  EXPECT_EQ(result.exitCode, 1) << result.out;
  EXPECT_NE(result.err.find(GetParam().named), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(GetParam().reason), std::string::npos) << result.err;
  EXPECT_EQ(result.out.find("written"), std::string::npos) << result.out;
  // The test never creates this folder, so its mere existence would show that the tool had begun
  // writing before it checked the page.
  EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(ExportViewerFolder, BrokenPage, ::testing::ValuesIn(kBrokenPages),
                         [](const ::testing::TestParamInfo<BrokenPageCase>& each) {
                           return each.param.name;
                         });

// Which module the page gets for a data file's name and what lies beside it.
struct ModuleCase {
  const char* name;
  const char* dataName;
  const char* besideName;  // "" for none
  bool given;              // --module names a file elsewhere
  // The bytes tell the source: "beside" was found next to the data file, "given" came through
  // --module.
  const char* exported;    // the exported module's bytes, "" for none
};

void PrintTo(const ModuleCase& c, std::ostream* out) {
  *out << c.name;
}

const ModuleCase kModules[] = {
    {"PagesOwnNames", "dovrel4.dat", "dovrel4.s3m", false, "beside"},
    {"CapitalsAsFromDos", "DOVREL4.DAT", "DOVREL4.S3M", false, "beside"},
    {"AnyStem", "issue7.dat", "issue7.s3m", false, "beside"},
    {"StemInOtherCase", "Issue7.dat", "ISSUE7.s3m", false, "beside"},
    {"OtherStemIsNotTaken", "issue7.dat", "dovrel4.s3m", false, ""},
    {"NoneBeside", "issue7.dat", "", false, ""},
    {"GivenOverNone", "issue7.dat", "", true, "given"},
    {"GivenOverBeside", "issue7.dat", "issue7.s3m", true, "given"},
};

class ModuleChoice : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ModuleChoice, IsExportedUnderThePagesNameAndNamedInIssueJson) {
  const ModuleCase& c = GetParam();
  TempDir dir;
  const fs::path data = WriteIssue(dir, c.dataName);
  if (*c.besideName != '\0') {
    WriteText(data.parent_path() / c.besideName, "beside");
  }
  std::vector<std::string> extra;
  if (c.given) {
    // Lies outside the issue's folder and under another stem, so only the flag can lead the tool
    // to it.
    WriteText(dir.Path() / "music.s3m", "given");
    extra = {"--module", (dir.Path() / "music.s3m").string()};
  }
  const fs::path out = dir.Path() / "out";
  const ToolResult result = ExportViewer(data, BuiltPage(dir), out, extra);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The data file gets this name whatever it was called: issue7.dat and DOVREL4.DAT both arrive as
  // dovrel4.dat.
  EXPECT_TRUE(fs::is_regular_file(out / "dovrel4.dat"));
  const std::string json = ReadText(out / "issue.json");
  const bool hasModule = *c.exported != '\0';
  if (hasModule) {
    EXPECT_EQ(ReadText(out / "dovrel4.s3m"), c.exported);
    EXPECT_NE(json.find("\"module\": \"dovrel4.s3m\""), std::string::npos) << json;
    EXPECT_EQ(result.err.find("no music"), std::string::npos) << result.err;
  } else {
    // In OtherStemIsNotTaken the file beside the issue already has this name, so this catches a
    // plain copy by name.
    EXPECT_FALSE(fs::exists(out / "dovrel4.s3m"));
    EXPECT_NE(json.find("\"module\": null"), std::string::npos) << json;
    // The warning names the module it looked for and the way to give one.
    EXPECT_NE(result.err.find(fs::path(c.dataName).stem().string() + ".s3m"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("--module"), std::string::npos) << result.err;
  }
}

INSTANTIATE_TEST_SUITE_P(ExportViewerFolder, ModuleChoice, ::testing::ValuesIn(kModules),
                         [](const ::testing::TestParamInfo<ModuleCase>& each) { return each.param.name; });

TEST(ExportViewerFolder, AGivenModuleThatIsNotThereFailsNamingIt) {
  TempDir dir;
  const fs::path out = dir.Path() / "out";
  const fs::path missing = dir.Path() / "missing.s3m";
  const ToolResult result =
      ExportViewer(WriteIssue(dir, "dovrel4.dat"), BuiltPage(dir), out, {"--module", missing.string()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find(missing.string()), std::string::npos) << result.err;
  // The module has to be checked before the first write, so that a mistyped path leaves no
  // half-made folder.
  EXPECT_FALSE(fs::exists(out));
}

TEST(ExportViewerFolder, AModuleWithoutTheViewerIsAUsageError) {
  TempDir dir;
  // The module does exist, so the refusal can only come from using the flag without --viewer.
  WriteText(dir.Path() / "music.s3m", "given");
  const ToolResult result =
      RunTool({"export", WriteIssue(dir, "dovrel4.dat").string(), "-o", (dir.Path() / "site").string(),
               "--module", (dir.Path() / "music.s3m").string()});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find("--viewer"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(dir.Path() / "site"));
}

TEST(ExportViewerFolder, AnIssueWithoutMusicOverAnEarlierExportTakesItsModuleAway) {
  TempDir dir;
  const fs::path built = BuiltPage(dir);
  const fs::path out = dir.Path() / "out";
  const fs::path old = WriteIssue(dir, "old.dat");
  WriteText(dir.Path() / "issue" / "old.s3m", "old music");
  ASSERT_EQ(ExportViewer(old, built, out).exitCode, 0);
  // old.s3m was exported under the page's fixed name. The next issue's export would use the same
  // name, which is how a stale module could end up playing with the wrong issue.
  ASSERT_EQ(ReadText(out / "dovrel4.s3m"), "old music");

  // Shares its folder with old.s3m, but the stems differ, so this issue has no music.
  const fs::path quiet = WriteIssue(dir, "quiet.dat");
  const ToolResult refused = ExportViewer(quiet, built, out);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(ReadText(out / "dovrel4.s3m"), "old music");  // nothing written without --force

  const ToolResult forced = ExportViewer(quiet, built, out, {"--force"});
  ASSERT_EQ(forced.exitCode, 0) << forced.err;
  // symlink_status doesn't follow links, so even a dangling link left under this name would count
  // as still there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(out / "dovrel4.s3m")));
  EXPECT_NE(ReadText(out / "issue.json").find("\"module\": null"), std::string::npos);
}

TEST(ExportViewerFolder, AFolderHoldingOnlyAModuleIsNotClearedWithoutForce) {
  TempDir dir;
  const fs::path out = dir.Path() / "out";
  fs::create_directories(out);
  // Nothing else in the folder hints at an earlier export, so the tool can't take this file for
  // its own.
  WriteText(out / "dovrel4.s3m", "the reader's own");
  const ToolResult result = ExportViewer(WriteIssue(dir, "quiet.dat"), BuiltPage(dir), out);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("--force"), std::string::npos) << result.err;
  EXPECT_EQ(ReadText(out / "dovrel4.s3m"), "the reader's own");
  EXPECT_FALSE(fs::exists(out / "index.html"));
}

// issue.json carries the title as given, as JSON the page's script can
// read and no <script> element can be closed by.
struct TitleJsonCase {
  const char* name;
  const char* title;
  const char* json;
};

void PrintTo(const TitleJsonCase& c, std::ostream* out) {
  *out << c.name;
}

const TitleJsonCase kTitles[] = {
    {"Cyrillic", "Сквол №4", "\"title\": \"Сквол №4\""},
    {"QuoteAndBackslash", "a \"b\" \\c", R"("title": "a \"b\" \\c")"},
    {"ScriptEnd", "</script><script>alert(1)</script>",
     R"("title": "\u003c/script>\u003cscript>alert(1)\u003c/script>")"},
    {"ControlCodes", "tab\there", R"("title": "tab\u0009here")"},
    {"NotUtf8", "cp866 \x8a\xa2", R"("title": "cp866 \ufffd\ufffd")"},
    {"CutSequence", "end \xd0", R"("title": "end \ufffd")"},
};

class TitleJson : public ::testing::TestWithParam<TitleJsonCase> {};

TEST_P(TitleJson, IsEscapedForThePage) {
  TempDir dir;
  const fs::path out = dir.Path() / "out";
  const ToolResult result =
      ExportViewer(WriteIssue(dir, "dovrel4.dat"), BuiltPage(dir), out, {"--title", GetParam().title});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string json = ReadText(out / "issue.json");
  EXPECT_NE(json.find(GetParam().json), std::string::npos) << json;
  // Looks at the whole file, not only the title, so no other field may bring the character in
  // either.
  EXPECT_EQ(json.find('<'), std::string::npos) << json;
}

INSTANTIATE_TEST_SUITE_P(ExportViewerFolder, TitleJson, ::testing::ValuesIn(kTitles),
                         [](const ::testing::TestParamInfo<TitleJsonCase>& each) { return each.param.name; });

TEST(ExportViewerFolder, IssueJsonHoldsTitleLanguageDataAndModule) {
  TempDir dir;
  const fs::path data = WriteIssue(dir, "dovrel4.dat");
  WriteText(data.parent_path() / "dovrel4.s3m", "music");
  const fs::path out = dir.Path() / "out";
  const ToolResult result =
      ExportViewer(data, BuiltPage(dir), out, {"--title", "Issue 4", "--language", "uk"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Compares the complete file, so key order, spacing and the final newline are all fixed here; a
  // new field has to be added to this string.
  EXPECT_EQ(ReadText(out / "issue.json"),
            "{\"title\": \"Issue 4\", \"language\": \"uk\", \"data\": \"dovrel4.dat\", \"module\": "
            "\"dovrel4.s3m\"}\n");
}

// --language takes a BCP 47 tag and nothing else.
struct LanguageCase {
  const char* tag;
  bool accepted;
};

void PrintTo(const LanguageCase& c, std::ostream* out) {
  *out << c.tag;
}

// Refused tags include empty subtags (ru-, ru--RU), an underscore as separator, a subtag over
// eight characters (averylongtag), and a single letter with nothing after it (ru-a, x). Case
// doesn't matter, so RU passes.
const LanguageCase kLanguages[] = {
    {"ru", true},
    {"uk", true},
    {"sr-Latn-RS", true},
    {"be-tarask", true},
    {"de-CH-1996", true},
    {"zh-yue-HK", true},
    {"es-419", true},
    {"en-a-bbb-x-a-ccc", true},
    {"x-dovrel", true},
    {"RU", true},
    {"ru\"><script>alert(6)</script>", false},
    {"", false},
    {"r", false},
    {"ru-", false},
    {"ru--RU", false},
    {"rusk", false},
    {"ru_RU", false},
    {"ru-a", false},
    {"x", false},
    {"averylongtag", false},
    {"ru RU", false},
};

class LanguageTag : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageTag, IsTakenOnlyWhenWellFormed) {
  TempDir dir;
  const fs::path site = dir.Path() / "site";
  const std::string tag = GetParam().tag;
  const ToolResult result =
      RunTool({"export", WriteIssue(dir, "dovrel4.dat").string(), "-o", site.string(), "--language", tag});
  if (GetParam().accepted) {
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The tag comes out as it was typed: RU gives lang="RU", not a lowercased form.
    EXPECT_NE(ReadText(site / "linked-1.html").find("<div class=\"screen\" lang=\"" + tag + "\">"),
              std::string::npos);
  } else {
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(result.err.find("BCP 47"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(site));
  }
}

INSTANTIATE_TEST_SUITE_P(ExportViewerFolder, LanguageTag, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<LanguageCase>& each) {
                           // The empty tag would add nothing to the name, so it gets a word of its
                           // own: Refuses_Empty.
                           return std::string(each.param.accepted ? "Takes_" : "Refuses_") +
                                  (*each.param.tag == '\0' ? std::string{"Empty"} : NameOf(each.param.tag));
                         });

}  // namespace
}  // namespace dovrel::testing
