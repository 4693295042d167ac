// An exported site in a real browser: Chromium, headless, takes screenshots
// of the pages a reader walks through (the cover and menu, the menu item's
// gallery, the way back) at a desktop and a phone width, and the test
// checks the pixels: the pictures shown exactly, the text where the viewer
// draws it in 8-pixel cells, the ink escape's colour. Skipped when no
// Chromium is installed (scripts/setup installs it with DOVREL_SETUP_EXTRAS=1).
// The screenshots stay in the build folder, export-browser/, to look at.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "ToolRunner.h"
#include "authoring/IssueBuilder.h"
#include "codec/Cp866.h"
#include "codec/Png.h"
#include "support/IssueFixtures.h"

namespace dovrel::testing {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> FindChromium() {
  if (const char* given = std::getenv("DOVREL_CHROMIUM"); given != nullptr && *given != '\0') {
    return fs::path(given);
  }
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    for (const char* name : {"chromium", "chromium-browser"}) {
      const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
      if (::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) {
    quoted += c == '\'' ? std::string{"'\\''"} : std::string{c};
  }
  return quoted + "'";
}

class Browser {
 public:
  explicit Browser(fs::path binary) : binary_(std::move(binary)) {}

  // A screenshot of the page at this window size; fails the test on error.
  codec::RgbaImage Screenshot(const fs::path& page, int width, int height, const fs::path& png) {
    Run("--window-size=" + std::to_string(width) + "," + std::to_string(height) +
        " --screenshot=" + Quote(png.string()) + " " + Quote("file://" + page.string()));
    const codec::RgbaResult image = codec::ReadPngRgba(png.string());
    EXPECT_EQ(image.error, "") << page;
    EXPECT_EQ(image.image.width, width) << page;
    return image.image;
  }

  // The document as the browser has it after loading (and running its script).
  std::string Dom(const fs::path& page, int width, int height) {
    return Run("--window-size=" + std::to_string(width) + "," + std::to_string(height) + " --dump-dom " +
               Quote("file://" + page.string()));
  }

 private:
  std::string Run(const std::string& arguments) {
    TempDir profile;  // a fresh profile every time: nothing carries over
    const fs::path out = profile / "stdout";
    const fs::path err = profile / "stderr";
    // Bounded: a browser that hangs fails the test after two minutes.
    std::string command = "timeout 120 " + Quote(binary_.string()) +
                          " --headless --disable-gpu --no-first-run --disable-background-networking"
                          " --disable-component-update --disable-sync --hide-scrollbars"
                          " --force-device-scale-factor=1 --user-data-dir=" +
                          Quote((profile / "profile").string());
    if (::geteuid() == 0) {
      command += " --no-sandbox";  // Chromium refuses to run as root with its sandbox
    }
    command += " " + arguments + " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command << "\n" << (fs::exists(err) ? ReadText(err) : "");
    return fs::exists(out) ? ReadText(out) : std::string{};
  }

  fs::path binary_;
};

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

Rgb PixelAt(const codec::RgbaImage& image, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
  return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
}

// The first row of `shot` from which `picture` appears pixel for pixel
// (640 wide, at x 0), or -1.
int FindPicture(const codec::RgbaImage& shot, const codec::RgbaImage& picture) {
  for (int top = 0; top + picture.height <= shot.height; ++top) {
    bool same = true;
    for (int y = 0; y < picture.height && same; y += 7) {
      for (int x = 0; x < picture.width && same; x += 3) {
        same = PixelAt(shot, x, top + y) == PixelAt(picture, x, y);
      }
    }
    if (same) {
      return top;
    }
  }
  return -1;
}

// The columns in which pixels of a colour (give or take anti-aliasing:
// `match`) appear in rows top..bottom-1.
struct Extent {
  int left = 1 << 30;
  int right = -1;  // exclusive
  int pixels = 0;
};
template <typename Match>
Extent ExtentOf(const codec::RgbaImage& shot, int top, int bottom, Match match) {
  Extent extent;
  for (int y = std::max(top, 0); y < std::min(bottom, shot.height); ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (match(PixelAt(shot, x, y))) {
        extent.left = std::min(extent.left, x);
        extent.right = std::max(extent.right, x + 1);
        ++extent.pixels;
      }
    }
  }
  return extent;
}

constexpr const char* kLine1 = "Съешь же ещё этих мягких французских булок";  // 42 characters
constexpr int kLine1Chars = 42;
constexpr const char* kLine2 = "@X$0Cкрасная строка";

authoring::IssueContent BrowserIssue() {
  authoring::IssueContent issue = SmallIssue();
  // The reader's background: dark blue everywhere, text colour 194 yellow,
  // colour 12 red, so that the text's pixels stand out.
  authoring::Picture& background = issue.pictures[0];
  background.palette.fill(0);
  auto set = [&background](int index, uint8_t r, uint8_t g, uint8_t b) {
    background.palette[static_cast<size_t>(index) * 3] = r;
    background.palette[static_cast<size_t>(index) * 3 + 1] = g;
    background.palette[static_cast<size_t>(index) * 3 + 2] = b;
  };
  set(5, 0, 0, 24);
  set(12, 63, 0, 0);
  set(194, 63, 63, 0);
  std::fill(background.pixels.begin(), background.pixels.end(), uint8_t{5});
  issue.galleries[11].pages[0].lines = {codec::Cp866(kLine1), codec::Cp866(kLine2)};
  return issue;
}

bool Yellowish(Rgb c) {
  return c.r > 140 && c.g > 140 && c.b < 90;
}
bool Reddish(Rgb c) {
  return c.r > 140 && c.g < 60 && c.b < 60;
}

TEST(ExportInBrowser, AReaderWalksFromTheMenuToAGalleryAndBack) {
  const std::optional<fs::path> chromium = FindChromium();
  if (!chromium) {
    GTEST_SKIP()
        << "no chromium in PATH (install Debian's chromium, e.g. DOVREL_SETUP_EXTRAS=1 scripts/setup)";
  }
  Browser browser(*chromium);
  TempDir dir;
  WriteBytes(dir / "issue.dat", authoring::BuildDataFile(BrowserIssue()));
  const fs::path site = dir / "site";
  const ToolResult exported = RunTool({"export", (dir / "issue.dat").string(), "-o", site.string()});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  const fs::path shots = fs::path(DOVREL_BUILD_DIR) / "export-browser";
  fs::create_directories(shots);
  auto picture = [&site](const char* name) {
    return codec::ReadPngRgba((site / "pictures" / name).string()).image;
  };

  // The cover: the title picture at the top, exactly; the menu below it.
  const codec::RgbaImage index = browser.Screenshot(site / "index.html", 640, 1000, shots / "index.png");
  ASSERT_EQ(index.height, 1000);
  EXPECT_EQ(FindPicture(index, picture("title.png")), 0);
  const int menuTop = FindPicture(index, picture("menu.png"));
  EXPECT_GT(menuTop, 480) << "the menu picture follows the cover";

  // Menu item 4's zone leads to gallery 12.
  const std::string dom = browser.Dom(site / "index.html", 640, 1000);
  std::smatch area;
  ASSERT_TRUE(std::regex_search(dom, area, std::regex(R"re(coords="260,250,400,290" href="([^"]+)")re")))
      << dom;
  ASSERT_EQ(area[1].str(), "gallery-012-01.html");

  // The gallery page, at a desktop's width and at a phone's.
  const fs::path gallery = site / area[1].str();
  for (const int width : {640, 360}) {
    SCOPED_TRACE("window width " + std::to_string(width));
    const codec::RgbaImage shot =
        browser.Screenshot(gallery, width, 700, shots / ("gallery-" + std::to_string(width) + ".png"));
    const double scale = width / 640.0;
    // The screen's box: the first row, under the page's header, that shows the background.
    int top = -1;
    for (int y = 0; y < shot.height && top < 0; ++y) {
      if (PixelAt(shot, 2, y) == Rgb{0, 0, 97}) {
        top = y;
      }
    }
    ASSERT_GE(top, 0) << "the background picture is not on the page";
    ASSERT_LT(top, 80);
    auto row = [&](int y) { return top + static_cast<int>(y * scale); };
    // Line 1 at (10, 102): its glyphs in colour 194, in cells of 8 pixels,
    // so its last character ends in the cell 10 + 8 × 41 .. 10 + 8 × 42.
    const Extent line1 = ExtentOf(shot, row(102), row(118), Yellowish);
    EXPECT_GT(line1.pixels, 200);
    EXPECT_GE(line1.left, static_cast<int>(10 * scale) - 1);
    EXPECT_LE(line1.left, static_cast<int>(18 * scale) + 1);
    EXPECT_GE(line1.right, static_cast<int>((10 + 8 * (kLine1Chars - 1)) * scale));
    EXPECT_LE(line1.right, static_cast<int>((10 + 8 * kLine1Chars) * scale) + 2);
    // Line 2 at (10, 118) in colour 12, set by its escape; nothing of it yellow.
    EXPECT_GT(ExtentOf(shot, row(119), row(134), Reddish).pixels, 50);
    EXPECT_EQ(ExtentOf(shot, row(120), row(133), Yellowish).pixels, 0);
    // Nothing else of the page's text area is text-coloured.
    EXPECT_EQ(ExtentOf(shot, row(140), row(385), Yellowish).pixels, 0);
  }

  // Back: the exit zone and the bar under the box lead to the menu.
  const std::string galleryDom = browser.Dom(gallery, 640, 700);
  std::smatch exit;
  ASSERT_TRUE(
      std::regex_search(galleryDom, exit, std::regex(R"re(class="zone" href="([^"]+)"[^>]*title="exit)re")));
  EXPECT_EQ(exit[1].str(), "index.html#menu");
  EXPECT_NE(galleryDom.find(R"(class="up" href="index.html#menu")"), std::string::npos);
  EXPECT_NE(dom.find(R"(id="menu")"), std::string::npos);
}

}  // namespace
}  // namespace dovrel::testing
