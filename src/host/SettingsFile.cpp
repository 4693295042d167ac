#include "host/SettingsFile.h"

#include <ini.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "codec/Escaped.h"
#include "codec/RegularFile.h"

namespace dovrel::host {
namespace {

struct Parse {
  std::FILE* file = nullptr;
  int line = 0;  // the line the parser read last: the one its handler is called for
  bool atLineStart = true;
  SettingsFile* out = nullptr;
};

bool Known(const std::string& key) {
  for (const FileKey& k : kFileKeys) {
    if (key == k.key) {
      return true;
    }
  }
  return false;
}

char* ReadLine(char* buffer, int size, void* stream) {
  auto* parse = static_cast<Parse*>(stream);
  char* read = std::fgets(buffer, size, parse->file);
  if (read != nullptr) {
    // A line longer than the buffer comes in pieces; it is still one line.
    if (parse->atLineStart) {
      ++parse->line;
    }
    const size_t length = std::strlen(read);
    parse->atLineStart = length > 0 && read[length - 1] == '\n';
  }
  return read;
}

int Take(void* user, const char* section, const char* name, const char* value) {
  auto* parse = static_cast<Parse*>(user);
  SettingsFile& out = *parse->out;
  const std::string where = out.path + " line " + std::to_string(parse->line) + ": ";
  if (section != nullptr && *section != '\0') {
    out.problems.push_back(where + "the settings take no [section]; '" + codec::Escaped(name) +
                           "' is ignored");
  } else if (!Known(name)) {
    std::string keys;
    for (const FileKey& k : kFileKeys) {
      keys += keys.empty() ? "" : ", ";
      keys += k.key;
    }
    out.problems.push_back(where + "unknown setting '" + codec::Escaped(name) + "' (known: " + keys +
                           "), ignored");
  } else {
    out.values[name] = SettingsFile::Value{value, parse->line};
  }
  // Go on: every bad line gets its own message.
  return 1;
}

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

SettingsFile ReadSettingsFile(const std::string& path) {
  SettingsFile result;
  result.path = path;
  if (path.empty()) {
    return result;
  }
  // A regular file only: a FIFO or a device under the name must not block
  // or flood the start.
  codec::ReadFailure failure = codec::ReadFailure::kNone;
  std::string reason;
  errno = 0;
  const int fd = codec::OpenRegularFile(path, failure, reason);
  const bool absent = failure == codec::ReadFailure::kCannotOpen && (errno == ENOENT || errno == ENOTDIR);
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(fd >= 0 ? ::fdopen(fd, "r") : nullptr,
                                                             &std::fclose);
  if (fd >= 0 && !file) {
    reason = std::strerror(errno);
    ::close(fd);
  }
  if (!file) {
    if (!absent) {
      result.problems.push_back("cannot read the settings file " + codec::Escaped(path, std::string::npos) +
                                ": " + reason + "; the defaults are used");
    }
    return result;
  }
  Parse parse{file.get(), 0, true, &result};
  const int firstError = ini_parse_stream(&ReadLine, &parse, &Take, &parse);
  if (firstError > 0) {
    result.problems.push_back(path + " line " + std::to_string(firstError) +
                              ": not a 'key = value' line, ignored");
  }
  return result;
}

}  // namespace dovrel::host
