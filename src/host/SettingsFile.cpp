#include "host/SettingsFile.h"

#include <cerrno>
#include <string_view>

#include "codec/Escaped.h"
#include "codec/NameAnyCase.h"
#include "codec/RegularFile.h"

namespace dovrel::host {
namespace {

// The section whose keys are ours; DOSBox and ScummVM users write one first.
constexpr std::string_view kOwnSection = "dovrel";

bool Known(const std::string& key) {
  for (const FileKey& k : kFileKeys) {
    if (key == k.key) {
      return true;
    }
  }
  return false;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsSpace(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Where an inline comment starts: a ';' after a space, as inih has it.
size_t InlineComment(std::string_view text) {
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == ';' && IsSpace(text[i - 1])) {
      return i;
    }
  }
  return std::string_view::npos;
}

// The lines of inih's syntax, read here rather than by the packaged libinih:
// that one is built with 200-byte lines (a long comment's tail read as a
// setting, a long path cut), with indented lines joining the key above, and
// the header cannot change what the library was built with.
class LineReader {
 public:
  explicit LineReader(SettingsFile& out) : out_(out) {}

  void Read(std::string_view text) {
    // A byte order mark before the first line, as editors on Windows write.
    if (text.starts_with("\xEF\xBB\xBF")) {
      text.remove_prefix(3);
    }
    int number = 0;
    while (!text.empty()) {
      const size_t end = text.find('\n');
      Take(++number, Trimmed(text.substr(0, end)));
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
  }

 private:
  void Note(int line, const std::string& text) {
    out_.notes.push_back({line, SettingsLinePrefix(out_, line) + text});
  }

  void Take(int line, std::string_view text) {
    if (text.empty() || text.front() == ';' || text.front() == '#') {
      return;
    }
    if (text.front() == '[') {
      const std::string_view inside = text.substr(1, InlineComment(text) - 1);
      const size_t close = inside.find(']');
      if (close == std::string_view::npos) {
        Note(line, "a '[' without its ']', ignored");
        return;
      }
      const std::string_view name = Trimmed(inside.substr(0, close));
      skipping_ = !codec::SameNameAnyCase(name, kOwnSection);
      if (skipping_) {
        Note(line, "the section [" + codec::Escaped(name) + "] is not dovrel's; its lines are skipped");
      }
      return;
    }
    if (skipping_) {
      return;
    }
    const std::string_view beforeComment = text.substr(0, InlineComment(text));
    const size_t equals = beforeComment.find_first_of("=:");
    const std::string name(Trimmed(beforeComment.substr(0, equals)));
    if (equals == std::string_view::npos || name.empty()) {
      Note(line, "not a 'key = value' line, ignored");
      return;
    }
    if (!Known(name)) {
      std::string keys;
      for (const FileKey& k : kFileKeys) {
        keys += keys.empty() ? "" : ", ";
        keys += k.key;
      }
      Note(line, "unknown setting '" + codec::Escaped(name) + "' (known: " + keys + "), ignored");
      return;
    }
    std::string_view value = Trimmed(text.substr(equals + 1));
    // inih looks for the comment from the value's first character on.
    const size_t comment = InlineComment(value);
    value = Trimmed(value.substr(0, comment));
    out_.values[name] = SettingsFile::Value{std::string(value), line};
  }

  SettingsFile& out_;
  bool skipping_ = false;
};

}  // namespace

std::string SettingsFilePath(const EnvironmentLookup& lookup) {
  const std::optional<std::string> config = lookup("XDG_CONFIG_HOME");
  // XDG says a relative value is to be ignored.
  if (config && !config->empty() && config->front() == '/') {
    return *config + "/dovrel/dovrel.conf";
  }
  const std::optional<std::string> home = lookup("HOME");
  if (home && !home->empty()) {
    return *home + "/.config/dovrel/dovrel.conf";
  }
  return {};
}

std::string SettingsLinePrefix(const SettingsFile& file, int line) {
  return codec::Escaped(file.path, std::string::npos) + " line " + std::to_string(line) + ": ";
}

SettingsFile ReadSettingsFile(const std::string& path) {
  SettingsFile result;
  result.path = path;
  if (path.empty()) {
    return result;
  }
  // A regular file only, and a small one: a FIFO or a device under the name
  // must not block or flood the start.
  errno = 0;
  const codec::FileBytes file = codec::ReadRegularFile(path, kSettingsFileMaxBytes);
  if (!file.Ok()) {
    const bool absent =
        file.failure == codec::ReadFailure::kCannotOpen && (errno == ENOENT || errno == ENOTDIR);
    if (!absent) {
      result.notes.push_back({0, "cannot read the settings file " + codec::Escaped(path, std::string::npos) +
                                     ": " + file.reason + "; the defaults are used"});
    }
    return result;
  }
  LineReader(result).Read(
      std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
  return result;
}

}  // namespace dovrel::host
