#pragma once
// The user's settings file, $XDG_CONFIG_HOME/dovrel/dovrel.conf (or
// ~/.config/dovrel/dovrel.conf): the window settings the user keeps, one
// `key = value` a line in inih's syntax, under [dovrel] or no section. The
// viewer only reads it; what the window changes (volume, fullscreen) is
// never written back.

#include <map>
#include <string>
#include <vector>

#include "host/Environment.h"

namespace dovrel::host {

// The file's own cap: a settings file is a few lines, and a huge one must
// neither stall the start nor flood standard error.
inline constexpr size_t kSettingsFileMaxBytes = 64 * 1024;

struct SettingsNote {
  int line = 0;  // 0: the file as a whole
  std::string text;
};

struct SettingsFile {
  struct Value {
    std::string text;
    int line = 0;
  };
  std::string path;                     // the file that was read
  std::map<std::string, Value> values;  // by key; a later line wins
  std::vector<SettingsNote> notes;      // whole messages, each naming its line, in file order
};

// Where the file is; empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string SettingsFilePath(const EnvironmentLookup& lookup);

// Reads the file; a missing one is no problem and holds nothing. A line
// that does not parse or an unknown key is a note of its own and the line
// is ignored; a section other than [dovrel] is skipped whole, with one note.
SettingsFile ReadSettingsFile(const std::string& path);

// The start of a note about `line` of the file.
std::string SettingsLinePrefix(const SettingsFile& file, int line);

// The key of each window setting in the file, with its variable.
struct FileKey {
  const char* key;
  const char* variable;
};
inline constexpr FileKey kFileKeys[] = {
    {"scale", "DOVREL_SCALE"},
    {"filter", "DOVREL_FILTER"},
    {"fullscreen", "DOVREL_FULLSCREEN"},
    {"volume", "DOVREL_VOLUME"},
    {"mute_inactive", "DOVREL_MUTE_INACTIVE"},
    {"screenshots", "DOVREL_SCREENSHOTS"},
};

}  // namespace dovrel::host
