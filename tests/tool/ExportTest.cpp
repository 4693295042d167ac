// dovrel-tool export: the site's pages hold no markup from the data file,
// every link leads to a page that exists, and the plain text is the issue
// as a reader reads it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ToolRunner.h"
#include "authoring/IssueBuilder.h"
#include "authoring/IssueEntries.h"
#include "codec/Cp866.h"
#include "format/LittleEndian.h"
#include "support/IssueFixtures.h"

namespace dovrel::testing {
namespace {

namespace fs = std::filesystem;

std::string Cp(const std::string& utf8) {
  return codec::Cp866(utf8);
}

authoring::Paragraph Para(std::vector<std::string> lines, std::array<uint16_t, 11> links = {},
                          bool newPage = false) {
  authoring::Paragraph paragraph;
  paragraph.lines = std::move(lines);
  paragraph.links = links;
  paragraph.newPage = newPage;
  return paragraph;
}

authoring::GalleryPage Page(std::vector<std::string> lines) {
  authoring::GalleryPage page;
  page.lines = std::move(lines);
  return page;
}

// Hostile bytes in every place a data file puts text on a page: a gallery
// line, a linked text's link line and first line, a contents title.
authoring::IssueContent HostileIssue() {
  authoring::IssueContent issue = SmallIssue();
  const std::string controls = std::string{"\x01\x0A\x0D\x1B\x7F"} + '\0' + "end";
  issue.galleries[0].pages[0].lines = {
      Cp("</script><script>alert(1)</script>"), Cp("a < b && c > d"),
      Cp("\"double\" 'single' `back`"),         controls,
      Cp("<img src=x onerror=alert(1)>"),       Cp("@X$0Cred@X000hidden@Xabcgone"),
  };
  issue.texts[0].paragraphs[0].lines[0] = Cp("<b>bold</b> & \"quoted\"");
  issue.texts[0].paragraphs[0].lines[2] = Cp("\"><script>x()</script>");
  issue.texts[1].paragraphs[0].lines[0] = Cp("' onmouseover='x()' <!-- -->");
  return issue;
}

struct Site {
  TempDir dir;
  fs::path root;
  std::map<std::string, std::string> html;  // relative path -> text
};

// Exports `issue` and reads every page back.
void Export(const authoring::IssueContent& issue, Site& site, std::vector<std::string> extra = {}) {
  WriteBytes(site.dir / "issue.dat", authoring::BuildDataFile(issue));
  site.root = site.dir / "site";
  std::vector<std::string> arguments = {"export", (site.dir / "issue.dat").string(), "-o",
                                        site.root.string()};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  const ToolResult result = RunTool(arguments);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const auto& entry : fs::recursive_directory_iterator(site.root)) {
    if (entry.path().extension() == ".html") {
      site.html[fs::relative(entry.path(), site.root).generic_string()] = ReadText(entry.path());
    }
  }
  ASSERT_TRUE(site.html.count("index.html"));
}

// Checks every tag of a page: a known name, attributes name="value" only,
// values without raw quotes or angle brackets, and styles of the forms the
// export writes. Returns the number of script elements.
int CheckMarkup(const std::string& name, const std::string& page) {
  // The tags and attributes a page may hold; anything else came from data.
  static const std::set<std::string> kTags = {
      "!DOCTYPE", "html", "head", "meta", "title",   "link", "body", "header", "main", "div", "img",
      "a",        "span", "nav",  "p",    "section", "map",  "area", "ol",     "li",   "h2",  "script"};
  static const std::set<std::string> kAttributes = {
      "lang",   "charset", "name", "content", "rel",   "href",   "class", "style", "src",   "width",
      "height", "alt",     "id",   "usemap",  "shape", "coords", "title", "value", "start", "aria-label"};
  static const std::regex tag(R"(<(/?)([!A-Za-z0-9]+)((?:\s+[a-z-]+="[^"<>]*")*)\s*(?:html)?\s*>)");
  static const std::regex attribute(R"re(([a-z-]+)="([^"<>]*)")re");
  static const std::regex style(R"(((left|top|width|height|min-width):-?[0-9.]+%;?)+|color:#[0-9a-f]{6})");
  int scripts = 0;
  size_t at = 0;
  while ((at = page.find('<', at)) != std::string::npos) {
    if (page.compare(at, 8, "<script>") == 0) {
      ++scripts;
      at = page.find("</script>", at);  // the index's own script; checked below
      EXPECT_NE(at, std::string::npos) << name;
      at += 9;
      continue;
    }
    std::smatch match;
    const std::string rest = page.substr(at, std::min<size_t>(page.size() - at, 2000));
    const bool ok = std::regex_search(rest, match, tag, std::regex_constants::match_continuous);
    EXPECT_TRUE(ok) << name << ": markup not written by the export at byte " << at << ": "
                    << rest.substr(0, 80);
    if (!ok) {
      return scripts;
    }
    EXPECT_TRUE(kTags.count(match[2].str())) << name << ": tag " << match[2];
    const std::string attributes = match[3].str();
    for (std::sregex_iterator it(attributes.begin(), attributes.end(), attribute), end; it != end; ++it) {
      EXPECT_TRUE(kAttributes.count((*it)[1].str())) << name << ": attribute " << (*it)[1];
      if ((*it)[1] == "style") {
        EXPECT_TRUE(std::regex_match((*it)[2].str(), style)) << name << ": style " << (*it)[2];
      }
      EXPECT_EQ((*it)[2].str().find('\''), std::string::npos) << name << ": raw ' in " << (*it)[0];
    }
    at += static_cast<size_t>(match.length(0));
  }
  return scripts;
}

TEST(Export, NoByteOfTheDataFileBecomesMarkup) {
  Site site;
  ASSERT_NO_FATAL_FAILURE(Export(HostileIssue(), site, {"--title", "<i>x</i> & 'y'"}));
  for (const auto& [name, page] : site.html) {
    EXPECT_EQ(CheckMarkup(name, page), name == "index.html" ? 1 : 0) << name;
    for (const char c : page) {
      EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << name << ": raw control code";
    }
    EXPECT_EQ(page.find("<i>"), std::string::npos) << name;
  }
  // The index's script is our own, whatever the data says.
  const std::string& index = site.html["index.html"];
  const std::string script = index.substr(index.find("<script>"));
  EXPECT_EQ(script.find("alert"), std::string::npos);

  const std::string& gallery = site.html["gallery-001-01.html"];
  for (const char* escaped : {
           "&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;",
           "a &lt; b &amp;&amp; c &gt; d",
           "&quot;double&quot; &#39;single&#39; `back`",
           "\xE2\x98\xBA\xE2\x97\x99\xE2\x99\xAA\xE2\x86\x90\xE2\x8C\x82 end",  // ☺◙♪←⌂, code 0 a blank
           "&lt;img src=x onerror=alert(1)&gt;",
       }) {
    EXPECT_NE(gallery.find(escaped), std::string::npos) << escaped;
  }
  // Escapes: ink 12 in picture 1's colour 12, ink 0 transparent; "abc" is no number: ink 0.
  EXPECT_NE(gallery.find("<span style=\"color:#"), std::string::npos);
  EXPECT_NE(gallery.find("<span class=\"i0\">hidden</span><span class=\"i0\">gone</span>"), std::string::npos)
      << gallery;
  EXPECT_NE(site.html["linked-1.html"].find("&lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot;"),
            std::string::npos);
  EXPECT_NE(site.html["linked-1.html"].find("&quot;&gt;&lt;script&gt;x()&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(site.html["contents-2.html"].find("&#39; onmouseover=&#39;x()&#39; &lt;!-- --&gt;"),
            std::string::npos);
  // Hostile link lines also name their gallery in titles and lists.
  EXPECT_NE(site.html["gallery-001-01.html"].find("<title>Gallery 1: &quot;&gt;&lt;script&gt;"),
            std::string::npos)
      << site.html["gallery-001-01.html"].substr(0, 400);
  EXPECT_NE(site.html["index.html"].find("&lt;i&gt;x&lt;/i&gt; &amp; &#39;y&#39;"), std::string::npos);
}

// Follows every href and src from the index: each names a file of the site
// (and an id it holds), and every page is reached. Returns the links seen.
size_t ExpectLinksResolve(Site& site) {
  static const std::regex reference(R"re((href|src)="([^"]*)")re");
  std::set<std::string> reached = {"index.html"};
  std::vector<std::string> queue = {"index.html"};
  size_t links = 0;
  while (!queue.empty()) {
    const std::string name = queue.back();
    queue.pop_back();
    const std::string& page = site.html[name];
    for (std::sregex_iterator it(page.begin(), page.end(), reference), end; it != end; ++it) {
      ++links;
      const std::string target = (*it)[2];
      EXPECT_FALSE(target.empty()) << name;
      EXPECT_EQ(target.find("//"), std::string::npos) << name << ": " << target << " leaves the site";
      EXPECT_EQ(target.find(".."), std::string::npos) << name << ": " << target;
      const size_t hash = target.find('#');
      const std::string file = hash == 0 ? name : target.substr(0, hash);
      if (!fs::is_regular_file(site.root / file)) {
        ADD_FAILURE() << name << " links to " << target << ", which is not there";
        continue;
      }
      if (hash != std::string::npos) {
        const std::string fragment = target.substr(hash + 1);
        EXPECT_NE(site.html[file].find("id=\"" + fragment + "\""), std::string::npos)
            << name << " links to " << target << ", which has no such id";
      }
      if (file.ends_with(".html") && reached.insert(file).second) {
        queue.push_back(file);
      }
    }
  }
  std::set<std::string> written;
  for (const auto& [name, page] : site.html) {
    written.insert(name);
  }
  EXPECT_EQ(reached, written) << "a page nothing links to";
  return links;
}

TEST(Export, EveryLinkLeadsToAFileThatExistsAndEveryPageIsReachable) {
  authoring::IssueContent issue = SmallIssue();
  issue.pictures.push_back(issue.pictures[0]);  // picture 4, which only the site shows
  Site site;
  ASSERT_NO_FATAL_FAILURE(Export(issue, site));

  EXPECT_GT(ExpectLinksResolve(site), 100U);
  // The index, 2 linked text pages, 2 lists, and 20 gallery pages (odd
  // galleries have 2 pages, even ones 1, gallery 12 has 3).
  EXPECT_EQ(site.html.size(), 25U);

  // The menu's image map: the five hot zones' insides, each to its screen.
  const std::string& index = site.html["index.html"];
  for (const char* area : {
           R"(coords="213,119,360,158" href="linked-1.html")",
           R"(coords="233,160,390,200" href="contents-2.html")",
           R"(coords="243,203,390,240" href="contents-3.html")",
           R"(coords="260,250,400,290" href="gallery-012-01.html")",
           R"(coords="292,292,440,340" href="#cover")",
       }) {
    EXPECT_NE(index.find(area), std::string::npos) << area;
  }
  // A link line opens the gallery of its link word; gallery pages go back
  // up to the page that first links them.
  EXPECT_NE(site.html["linked-2.html"].find("href=\"gallery-003-01.html\""), std::string::npos);
  EXPECT_NE(site.html["gallery-003-02.html"].find("class=\"up\" href=\"linked-2.html\""), std::string::npos);
  EXPECT_NE(site.html["gallery-012-02.html"].find("class=\"up\" href=\"index.html#menu\""),
            std::string::npos);
  EXPECT_NE(site.html["gallery-012-02.html"].find("rel=\"prev\" href=\"gallery-012-01.html\""),
            std::string::npos);

  // The same file exports to the same bytes.
  TempDir again;
  ASSERT_EQ(RunTool({"export", (site.dir / "issue.dat").string(), "-o", again.Path().string()}).exitCode, 0);
  for (const auto& entry : fs::recursive_directory_iterator(site.root)) {
    if (entry.is_regular_file()) {
      const fs::path relative = fs::relative(entry.path(), site.root);
      EXPECT_EQ(ReadBytes(entry.path()), ReadBytes(again.Path() / relative)) << relative;
    }
  }
}

// A small issue whose plain text is written out below in full.
authoring::IssueContent TextIssue() {
  authoring::IssueContent issue = SmallIssue();
  issue.texts[0].paragraphs = {
      Para({Cp("Первый абзац"), Cp("скрыто"), Cp("@X$0Cцветная ссылка"), Cp("вторая"), Cp("третья")},
           {0, 2, 9, 200}),
      Para({Cp("Второй абзац"), "", Cp("ссылка  ")}, {0, 1}, true),
  };
  issue.textLeft[0] = 10;
  issue.textTop[0] = 102;
  issue.texts[1].paragraphs = {Para({Cp("Статья один")}, {0, 1}), Para({Cp("Статья два")}, {0, 3})};
  issue.texts[2].paragraphs = {Para({Cp("Третья")}, {0, 2})};
  for (size_t g = 0; g < issue.galleries.size(); ++g) {
    issue.galleries[g].pages = {Page({Cp("Галерея " + std::to_string(g + 1))})};
  }
  issue.galleries[0].pages = {Page({Cp("Один & <два>"), "", Cp("три  ")}), Page({Cp("конец")})};
  issue.galleries[2].pages = {Page({Cp("видно"), Cp("не видно")})};
  issue.galleries[2].pages[0].lineCount = 1;
  return issue;
}

TEST(Export, PlainTextIsTheIssueInReadingOrder) {
  TempDir dir;
  WriteBytes(dir / "issue.dat", authoring::BuildDataFile(TextIssue()));
  const ToolResult result = RunTool({"export", "--text", (dir / "issue.dat").string()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::string expected =
      "# Linked text (menu item 1)\n"
      "\n"
      "## Page 1 of 2\n"
      "\n"
      "Первый абзац\n"
      "цветная ссылка  [gallery 2]\n"
      "вторая  [gallery 9]\n"
      "третья  [gallery 200, not in the file]\n"
      "\n"
      "## Page 2 of 2\n"
      "\n"
      "Второй абзац\n"
      "ссылка  [gallery 1]\n"
      "\n"
      "# Gallery 2\n"
      "\n"
      "Галерея 2\n"
      "\n"
      "# Gallery 9\n"
      "\n"
      "Галерея 9\n"
      "\n"
      "# Gallery 1\n"
      "\n"
      "## Page 1 of 2\n"
      "\n"
      "Один & <два>\n"
      "\n"
      "три\n"
      "\n"
      "## Page 2 of 2\n"
      "\n"
      "конец\n"
      "\n"
      "# Contents (menu item 2)\n"
      "\n"
      "Статья один  [gallery 1]\n"
      "Статья два  [gallery 3]\n"
      "\n"
      "# Gallery 3\n"
      "\n"
      "видно\n"
      "\n"
      "# Contents (menu item 3)\n"
      "\n"
      "Третья  [gallery 2]\n"
      "\n"
      "# Gallery 12 (menu item 4)\n"
      "\n"
      "Галерея 12\n";
  for (const int g : {4, 5, 6, 7, 8, 10, 11}) {
    expected += "\n# Gallery " + std::to_string(g) + " (not linked)\n\nГалерея " + std::to_string(g) + "\n";
  }
  EXPECT_EQ(result.out, expected);

  // -o writes the same text; the site carries it as issue.txt.
  ASSERT_EQ(RunTool({"export", "--text", (dir / "issue.dat").string(), "-o", (dir / "issue.txt").string()})
                .exitCode,
            0);
  EXPECT_EQ(ReadText(dir / "issue.txt"), expected);
  ASSERT_EQ(RunTool({"export", (dir / "issue.dat").string(), "-o", (dir / "site").string()}).exitCode, 0);
  EXPECT_EQ(ReadText(dir / "site/issue.txt"), expected);
}

// Which lines a page shows: a column at x 300 draws nothing below row 370;
// any other column finishes the paragraph it is in; none starts below 370.
TEST(Export, TextPagesShowTheLinesTheViewerDraws) {
  struct Case {
    uint16_t left;
    uint16_t top;
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
  };
  // Paragraph 1 has 11 shown lines (187 rows); from top 200 its lines reach
  // rows 200..370 (lines 1-11), paragraph 2 would start at 404.
  const std::vector<Case> cases = {
      {10, 102, {"line 11", "second"}, {}},
      {300, 102, {"line 11", "second"}, {}},
      {10, 200, {"line 11"}, {"second"}},
      {300, 200, {"line 10", "line 11"}, {"second"}},
      {300, 220, {"line 9"}, {"line 10", "line 11", "second"}},
      {10, 220, {"line 9", "line 10", "line 11"}, {"second"}},
  };
  for (const Case& c : cases) {
    authoring::IssueContent issue = SmallIssue();
    std::vector<std::string> lines = {"line 1", "slot 1"};
    for (int i = 2; i <= 11; ++i) {
      lines.push_back("line " + std::to_string(i));
    }
    issue.texts[0].paragraphs = {Para(lines, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), Para({"second"})};
    issue.textLeft[0] = c.left;
    issue.textTop[0] = c.top;
    TempDir dir;
    WriteBytes(dir / "issue.dat", authoring::BuildDataFile(issue));
    const ToolResult result = RunTool({"export", "--text", (dir / "issue.dat").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string linked = result.out.substr(0, result.out.find("# Gallery"));
    const std::string where = "column (" + std::to_string(c.left) + ", " + std::to_string(c.top) + ")";
    auto shown = [&linked](const std::string& line) {
      return linked.find(line + "\n") != std::string::npos ||
             linked.find(line + "  [gallery 1]\n") != std::string::npos;
    };
    EXPECT_FALSE(shown("slot 1")) << where;
    for (const std::string& line : c.shown) {
      EXPECT_TRUE(shown(line)) << where << ": " << line << " missing";
    }
    for (const std::string& line : c.hidden) {
      EXPECT_FALSE(shown(line)) << where << ": " << line << " shown";
    }
  }
}

// Entries the format does not allow but the loader takes: a text without
// its terminator whose page count and marks say nonsense, lines far below
// the screen, link words beyond any gallery, a gallery of no pages and one
// that claims 40 pages of 255 lines.
TEST(Export, OddEntriesStillExportAndLinkOnlyWhatExists) {
  authoring::IssueContent issue = SmallIssue();
  issue.texts[0].paragraphs[1].links = {0xFFFF, 0xFFFF, 0x0102, 0xFFFF};
  issue.textTop[0] = 65530;  // slot 0 off the screen, the rows after it wrap to the top
  issue.textLeft[0] = 10;
  authoring::BuildOptions options;
  std::vector<uint8_t> text = authoring::TextEntryBytes(issue.texts[0]);
  text.resize(text.size() - format::kTextBlockSize);  // no terminator
  format::WriteU16(text, 0, 0xFFFF);
  for (size_t k = 0; k < 4; ++k) {
    format::WriteU32(text, 2 + 4 * k, 2);  // every mark names block 2
  }
  options.exploded[authoring::TextEntryId(1)] = text;
  std::vector<uint8_t> empty(format::kGallerySize, 0);
  std::fill(empty.begin() + 2, empty.begin() + 32, uint8_t{255});
  options.exploded[authoring::GalleryEntry(2)] = empty;
  std::vector<uint8_t> tooLong = empty;
  format::WriteU16(tooLong, 0, 40);
  options.exploded[authoring::GalleryEntry(3)] = tooLong;

  Site site;
  WriteBytes(site.dir / "issue.dat", authoring::BuildDataFile(issue, options));
  site.root = site.dir / "site";
  const ToolResult result = RunTool({"export", (site.dir / "issue.dat").string(), "-o", site.root.string()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const auto& entry : fs::directory_iterator(site.root)) {
    if (entry.path().extension() == ".html") {
      site.html[entry.path().filename().string()] = ReadText(entry.path());
    }
  }
  ExpectLinksResolve(site);
  EXPECT_TRUE(site.html.count("gallery-002-01.html"));
  EXPECT_FALSE(site.html.count("gallery-002-02.html"));
  EXPECT_TRUE(site.html.count("gallery-003-30.html"));
  EXPECT_FALSE(site.html.count("gallery-003-31.html"));
  // The first paragraph's slot 0 lies below the screen; the rows after it wrap
  // round to rows 11 and 28 and fill the page. The marks make paragraph 2
  // open page 2, and no other page comes of them.
  EXPECT_NE(site.html["linked-1.html"].find("top:2.2917%\">"), std::string::npos);
  EXPECT_NE(site.html["linked-1.html"].find("top:5.8333%\">"), std::string::npos);
  EXPECT_FALSE(site.html.count("linked-3.html"));
  // Link word 0x0102 opens gallery 2 (its low byte); 0xFFFF (255) opens none.
  EXPECT_NE(site.html["linked-2.html"].find("href=\"gallery-002-01.html\""), std::string::npos);
  EXPECT_NE(site.html["linked-2.html"].find("title=\"gallery 255 is not in the file\""), std::string::npos);
}

TEST(Export, AFileTheViewerRefusesIsNotExported) {
  TempDir dir;
  authoring::BuildOptions options;
  options.magic = {'D', 'V', '2'};
  WriteBytes(dir / "bad.dat", authoring::BuildDataFile(SmallIssue(), options));
  for (const bool text : {false, true}) {
    std::vector<std::string> arguments = {"export", (dir / "bad.dat").string(), "-o",
                                          (dir / "site").string()};
    if (text) {
      arguments.push_back("--text");
    }
    const ToolResult result = RunTool(arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("поврежден"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("dovrel-tool check"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(dir / "site")) << "nothing is written";
  }
  // No output given: a usage error.
  EXPECT_EQ(RunTool({"export", (dir / "bad.dat").string()}).exitCode, 2);
}

}  // namespace
}  // namespace dovrel::testing
