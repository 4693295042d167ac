// The demo issue the build makes: every page of every gallery, text and
// section can be reached through the headless host, as a reader would reach
// it, and the magazine comes back out through the menu with nothing left
// allocated.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/IssueEntries.h"
#include "e2e/MagazineRun.h"
#include "host/headless/HeadlessHost.h"
#include "store/DataLoader.h"
#include "support/IssueFixtures.h"

namespace dovrel::testing {
namespace {

std::filesystem::path DemoFile() {
  return std::filesystem::path(DOVREL_BUILD_DIR) / "issue" / "dovrel4.dat";
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The demo's texts and galleries, read back from the store as the viewer
// loads them.
struct DemoContent {
  format::DataDirectory directory;
  std::vector<authoring::TextEntry> texts;
  std::vector<authoring::Gallery> galleries;
};

DemoContent ReadDemo() {
  host::HostSettings settings;
  settings.host = "headless";
  host::headless::HeadlessHost host(settings, {});
  store::ExtendedMemory memory(65535);
  store::DataLoader loader(host, memory);
  const store::LoadedIssue issue = loader.LoadDataFile(DemoFile().string());
  const uint32_t end = loader.NextStoreOffset();

  std::vector<uint32_t> starts;
  for (int g = 1; g <= issue.directory.galleryCount; ++g) {
    starts.push_back(issue.directory.GalleryEntry(g).offset);
  }
  for (int t = 1; t <= issue.directory.textCount; ++t) {
    starts.push_back(issue.directory.Text(t).offset);
  }
  starts.push_back(end);
  const auto bytes = [&](size_t i) {
    std::vector<uint8_t> out(starts[i + 1] - starts[i]);
    format::MoveRecord move;
    move.length = static_cast<uint32_t>(out.size());
    move.sourceHandle = issue.storeHandle;
    move.sourceOffset = starts[i];
    move.destMemory = out;
    memory.XmsMove(move);
    return out;
  };
  DemoContent demo;
  demo.directory = issue.directory;
  size_t i = 0;
  for (int g = 1; g <= issue.directory.galleryCount; ++g) {
    demo.galleries.push_back(authoring::ParseGallery(bytes(i++)));
  }
  for (int t = 1; t <= issue.directory.textCount; ++t) {
    demo.texts.push_back(authoring::ParseTextEntry(bytes(i++)));
  }
  memory.XmsRelease(issue.storeHandle);
  return demo;
}

// Writes the steps of a reader's walk and remembers what it should show.
class Walk {
 public:
  explicit Walk(const DemoContent& demo) : demo_(demo) {}

  std::string Script() const { return script_.str(); }

  void Step(const std::string& step) { script_ << step << "\n"; }
  void Pause(int ms) { Step("wait " + std::to_string(ms)); }
  void MoveTo(int x, int y) {
    Step("move " + std::to_string(x) + " " + std::to_string(y));
    Pause(20);
  }
  void Click() {
    Step("click left");
    Pause(600);
  }
  void Escape() {
    Step("key esc");
    Pause(600);
  }
  // A forward turn at x > 620, armed by a small leftward movement first.
  void TurnForward() {
    MoveTo(600, 200);
    MoveTo(590, 200);
    MoveTo(630, 200);
    Pause(600);
  }

  // In the open viewer: every page, then out with the right button.
  void ReadGallery(int gallery) {
    const auto pages = demo_.galleries.at(static_cast<size_t>(gallery - 1)).pages.size();
    for (size_t p = 2; p <= pages; ++p) {
      TurnForward();
    }
    Step("click right");
    Pause(600);
  }

  // The linked text: every link line of every page, then every page turn.
  void ReadLinkedText() {
    const authoring::TextEntry& text = demo_.texts.at(0);
    const int left = demo_.directory.textLeft[0];
    const int top = demo_.directory.textTop[0];
    // Lay the pages out independently of the viewer: a line a row, a blank
    // row after a paragraph while there is room, nothing below row 370.
    std::vector<std::vector<std::pair<int, int>>> pages;  // per page: (row, gallery)
    int y = top;
    int row = 1;
    for (size_t b = 0; b < text.paragraphs.size(); ++b) {
      const authoring::Paragraph& paragraph = text.paragraphs[b];
      if (b == 0 || paragraph.newPage || y > 370) {
        ASSERT_TRUE(b == 0 || paragraph.newPage) << "a page of the linked text runs past row 370";
        pages.emplace_back();
        y = top;
        row = 1;
      }
      y += 17;
      ++row;
      for (size_t slot = 2; slot < paragraph.lines.size() && !paragraph.lines[slot].empty(); ++slot) {
        pages.back().emplace_back(row, paragraph.links[slot - 1]);
        y += 17;
        ++row;
      }
      if (y <= 370) {
        y += 17;
        ++row;
      }
    }
    for (size_t p = 0; p < pages.size(); ++p) {
      for (const auto& [linkRow, gallery] : pages[p]) {
        MoveTo(left + 40, top + 17 * (linkRow - 1) + 8);
        Click();
        ReadGallery(gallery);
        opened_.insert(gallery);
      }
      if (p + 1 < pages.size()) {
        TurnForward();
      }
    }
    readerPages_ = static_cast<int>(pages.size());
  }

  // A contents list: every title's gallery.
  void ReadContents(int entry) {
    const authoring::TextEntry& list = demo_.texts.at(static_cast<size_t>(entry - 1));
    const size_t titles = std::min<size_t>(list.paragraphs.size(), 13);
    for (size_t k = 1; k <= titles; ++k) {
      MoveTo(100, 150 + 17 * static_cast<int>(k - 1) + 8);
      Click();
      const int gallery = list.paragraphs[k - 1].links[1];
      ReadGallery(gallery);
      opened_.insert(gallery);
    }
  }

  void OpenMenuItem(int x, int y) {
    MoveTo(x, y);
    Click();
  }

  [[nodiscard]] const std::set<int>& Opened() const { return opened_; }
  [[nodiscard]] int ReaderPages() const { return readerPages_; }

 private:
  const DemoContent& demo_;
  std::ostringstream script_;
  std::set<int> opened_;
  int readerPages_ = 0;
};

TEST(DemoIssue, EveryPageOfEveryGalleryTextAndSectionIsReachable) {
  const std::filesystem::path file = DemoFile();
  ASSERT_TRUE(std::filesystem::exists(file)) << file << " is missing: the build makes it from demo/";
  const DemoContent demo = ReadDemo();

  Walk walk(demo);
  walk.Click();  // leave the title
  walk.OpenMenuItem(280, 140);
  walk.ReadLinkedText();
  walk.Escape();
  walk.OpenMenuItem(300, 180);
  walk.ReadContents(2);
  walk.Escape();
  walk.OpenMenuItem(300, 220);
  walk.ReadContents(3);
  walk.Escape();
  walk.OpenMenuItem(320, 270);  // gallery 12, straight from the menu
  walk.ReadGallery(12);
  walk.MoveTo(350, 320);
  walk.Click();  // leave through item 5

  TempDir dir;
  const MagazineRun run = RunMagazine(dir.Path(), ReadFile(file), walk.Script());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.liveBlocksAtEnd, 0U);

  // What the trace says the screens showed.
  std::map<int, std::set<int>> shownPages;  // gallery -> pages
  std::set<int> readerPages;
  std::set<int> contentsEntries;
  int gallery = 0;
  for (const std::string& line : run.trace) {
    std::istringstream words(line.substr(line.find(' ') + 1));
    std::string note, screen, what;
    int number = 0;
    words >> note >> screen >> what >> number;
    if (note != "note") {
      continue;
    }
    if (screen == "viewer" && what == "gallery") {
      gallery = number;
      std::string page;
      int first = 0;
      words >> page >> first;
      shownPages[gallery].insert(first);
    } else if (screen == "viewer" && what == "page") {
      shownPages[gallery].insert(number);
    } else if (screen == "reader" && what == "page") {
      readerPages.insert(number);
    } else if (screen == "contents" && what == "entry") {
      contentsEntries.insert(number);
    }
  }

  EXPECT_EQ(static_cast<int>(readerPages.size()), walk.ReaderPages());
  EXPECT_EQ(contentsEntries, (std::set<int>{2, 3}));
  for (int g = 1; g <= demo.directory.galleryCount; ++g) {
    const size_t pages = demo.galleries[static_cast<size_t>(g - 1)].pages.size();
    EXPECT_TRUE(walk.Opened().contains(g) || g == 12) << "gallery " << g << " is linked from nowhere";
    EXPECT_EQ(shownPages[g].size(), pages) << "gallery " << g << ": not every page was shown";
  }
}

}  // namespace
}  // namespace dovrel::testing
