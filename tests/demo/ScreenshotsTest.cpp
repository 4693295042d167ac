// The README's screenshots are what the build draws: the steps that took
// them run again over the demo issue, and each snapshot must equal its
// picture in docs/, decoded pixel by pixel.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "codec/Png.h"
#include "e2e/MagazineRun.h"
#include "support/IssueFixtures.h"

namespace dovrel::testing {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so no byte is translated on the way. A file that can't be
// opened gives an empty vector and no error.
std::vector<uint8_t> Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DemoScreenshots, TheReadmesScreenshotsAreWhatTheBuildDraws) {
  const fs::path docs = fs::path(DOVREL_SOURCE_DIR) / "docs";
  const fs::path issue = fs::path(DOVREL_BUILD_DIR) / "issue";
  std::ifstream steps(docs / "screenshots.script");
  ASSERT_TRUE(steps) << "docs/screenshots.script";
  std::stringstream script;
  script << steps.rdbuf();

  // Has to outlive the loop below, which reads the run's snapshots out of this folder.
  const TempDir folder;
  MagazineSetup setup;
  setup.module = Bytes(issue / "dovrel4.s3m");
  const MagazineRun run = RunMagazine(folder.Path(), Bytes(issue / "dovrel4.dat"), script.str(), setup);
  // Fatal, so a run that broke off isn't also reported as a row of missing or differing pictures.
  ASSERT_EQ(run.exitCode, 0);

  // Each name serves twice: "screen-menu" is docs/screen-menu.png and also the screen-menu.png
  // that the script's snap leaves in the run's folder.
  for (const char* name :
       {"screen-title", "screen-menu", "screen-reader", "screen-contents", "screen-gallery"}) {
    const fs::path shown = docs / (std::string(name) + ".png");
    const fs::path drawn = folder / (std::string(name) + ".png");
    const codec::RgbaResult expected = codec::ReadPngRgba(shown.string());
    const codec::RgbaResult actual = codec::ReadPngRgba(drawn.string());
    ASSERT_EQ(actual.error, "") << name << " was not taken";
    ASSERT_EQ(expected.error, "") << shown;
    // Compares decoded pixels, not file bytes, so a PNG that was merely compressed differently
    // still matches.
    if (expected.image.rgba != actual.image.rgba) {
      const fs::path beside = docs / (std::string(name) + "-ACTUAL.png");
      // Copied into docs/ so the drawn picture can be looked at after the run; overwriting lets a
      // repeated failure replace the copy left by an earlier one.
      fs::copy_file(drawn, beside, fs::copy_options::overwrite_existing);
      // Not fatal: the loop goes on, and one run reports every picture that differs.
      ADD_FAILURE() << "docs/" << name << ".png is not what the build draws (that is " << beside
                    << "); run docs/make-screenshots and look at the result";
    }
  }
}

}  // namespace
}  // namespace dovrel::testing
