#include "host/PicturesFolder.h"

#include <optional>
#include <string_view>

#include "codec/RegularFile.h"

namespace dovrel::host {
namespace {

// user-dirs.dirs is a few lines written by xdg-user-dirs-update.
constexpr uint64_t kUserDirsMaxBytes = 64 * 1024;

// A value as user-dirs.dirs writes it: "$HOME/Pictures" or "/abs/path". One
// that is the home folder itself is how the file says there is none.
std::optional<std::string> PicturesFromValue(std::string value, const std::string& home) {
  if (value.starts_with("$HOME")) {
    if (home.empty()) {
      return std::nullopt;
    }
    value = home + value.substr(5);
  }
  while (value.size() > 1 && value.back() == '/') {
    value.pop_back();
  }
  if (value.empty() || value.front() != '/' || value == home) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> PicturesFromUserDirs(const std::string& file, const std::string& home) {
  const codec::FileBytes read = codec::ReadRegularFile(file, kUserDirsMaxBytes);
  if (!read.Ok()) {
    return std::nullopt;
  }
  const std::string_view text(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size());
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
  std::optional<std::string> found;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end;
    const std::string_view line = text.substr(start, end - start);
    if (line.starts_with(kKey) && line.size() > kKey.size() && line.back() == '"') {
      // A later line wins, as the shell that sources the file would have it.
      found = PicturesFromValue(std::string(line.substr(kKey.size(), line.size() - kKey.size() - 1)), home);
    }
    start = end + 1;
  }
  return found;
}

}  // namespace

std::string DefaultScreenshotFolder(const EnvironmentLookup& lookup) {
  const std::string home = lookup("HOME").value_or("");
  std::optional<std::string> pictures;
  if (const auto variable = lookup("XDG_PICTURES_DIR"); variable && !variable->empty()) {
    pictures = PicturesFromValue(*variable, home);
  } else {
    const std::optional<std::string> config = lookup("XDG_CONFIG_HOME");
    const std::string folder =
        config && config->starts_with('/') ? *config : (home.empty() ? std::string() : home + "/.config");
    if (!folder.empty()) {
      pictures = PicturesFromUserDirs(folder + "/user-dirs.dirs", home);
    }
  }
  if (!pictures && !home.empty()) {
    pictures = home + "/Pictures";
  }
  return pictures ? *pictures + "/dovrel" : std::string();
}

}  // namespace dovrel::host
