#pragma once
// The user's settings file, $XDG_CONFIG_HOME/dovrel/dovrel.conf (or
// ~/.config/dovrel/dovrel.conf): the window settings the user keeps, one
// `key = value` a line, read with libinih. The viewer only reads it; what
// the window changes (volume, fullscreen) is never written back.

#include <map>
#include <string>
#include <vector>

#include "host/HostSettings.h"

namespace dovrel::host {

struct SettingsFile {
  struct Value {
    std::string text;
    int line = 0;
  };
  std::string path;                     // the file that was read
  std::map<std::string, Value> values;  // by key; a later line wins
  std::vector<std::string> problems;    // whole messages, each naming its line
};

// Where the file is; empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string SettingsFilePath(const EnvironmentLookup& lookup);

// Reads the file; a missing one is no problem and holds nothing. A line
// that does not parse, a section, or an unknown key is a problem of its own,
// and the line is ignored.
SettingsFile ReadSettingsFile(const std::string& path);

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
