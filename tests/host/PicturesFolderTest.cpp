// The screenshots' default folder: the variable, then xdg-user-dirs' file,
// then ~/Pictures, always in a folder of dovrel's own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "host/PicturesFolder.h"
#include "support/IssueFixtures.h"

namespace dovrel::host {
namespace {

// Feeds DefaultScreenshotFolder a made-up environment and compares the folder it returns with the
// expected one. Each case carries its variables and, if needed, the text of a user-dirs.dirs file,
// which the test writes before the call. Paths beginning with "@" are resolved against the
// fixture's temporary folder, so the real home and its settings play no part.
struct PicturesCase {
  const char* name;
  std::map<std::string, std::string> environment;  // "@" stands for a test folder
  std::string userDirs;                            // its config/user-dirs.dirs, when not empty
  std::string expected;                            // "@/..."
};

void PrintTo(const PicturesCase& c, std::ostream* out) {
  *out << c.name;
}

class PicturesFolder : public ::testing::TestWithParam<PicturesCase> {
 protected:
  // Replaces a leading "@" alone: "@/config" becomes config under the temporary folder, while
  // "/srv/pics/" and the empty string come back unchanged.
  [[nodiscard]] std::string Resolve(const std::string& text) const {
    return text.starts_with('@') ? dir_.Path().string() + text.substr(1) : text;
  }
  testing::TempDir dir_;
};

TEST_P(PicturesFolder, IsTheUsersPicturesThenDovrel) {
  const PicturesCase& c = GetParam();
  // A case with file text must also set XDG_CONFIG_HOME to "@/config", or the lookup has no path
  // to this file. The unnamed stream closes at the end of its statement, so the text is on disk
  // before it is read.
  if (!c.userDirs.empty()) {
    std::filesystem::create_directories(dir_ / "config");
    std::ofstream(dir_ / "config" / "user-dirs.dirs") << c.userDirs;
  }
  std::map<std::string, std::string> environment;
  for (const auto& [name, value] : c.environment) {
    environment[name] = Resolve(value);
  }
  // An unset variable is nullopt, which keeps it apart from one set to an empty string.
  const std::string folder = DefaultScreenshotFolder([&environment](const std::string& name) {
    const auto found = environment.find(name);
    return found == environment.end() ? std::nullopt : std::optional<std::string>(found->second);
  });
  EXPECT_EQ(folder, Resolve(c.expected));
}

// $HOME is literal text here, so the code under test has to expand it. The desktop entry comes
// first to show that the entry is chosen by its key.
constexpr const char* kUserDirs =
    "# written by xdg-user-dirs-update\n"
    "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
    "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";

INSTANTIATE_TEST_SUITE_P(
    Environments, PicturesFolder,
    ::testing::Values(
        PicturesCase{"HomeAlone", {{"HOME", "@"}}, "", "@/Pictures/dovrel"},
        PicturesCase{"Variable", {{"HOME", "@"}, {"XDG_PICTURES_DIR", "/srv/pics/"}}, "", "/srv/pics/dovrel"},
        PicturesCase{
            "UserDirsFile", {{"HOME", "@"}, {"XDG_CONFIG_HOME", "@/config"}}, kUserDirs, "@/Bilder/dovrel"},
        PicturesCase{"UserDirsAbsolute",
                     {{"HOME", "@"}, {"XDG_CONFIG_HOME", "@/config"}},
                     "XDG_PICTURES_DIR=\"/data/photos\"\n",
                     "/data/photos/dovrel"},
        // Set to the home folder itself: the file's way to say there is none.
        PicturesCase{"UserDirsDisabled",
                     {{"HOME", "@"}, {"XDG_CONFIG_HOME", "@/config"}},
                     "XDG_PICTURES_DIR=\"$HOME/\"\n",
                     "@/Pictures/dovrel"},
        PicturesCase{"RelativeVariableIgnored",
                     {{"HOME", "@"}, {"XDG_PICTURES_DIR", "pics"}},
                     "",
                     "@/Pictures/dovrel"},
        PicturesCase{"NoHomeAtAll", {}, "", ""}),
    [](const ::testing::TestParamInfo<PicturesCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace dovrel::host
