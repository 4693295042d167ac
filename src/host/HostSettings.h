#pragma once
// The host's own settings, read from the environment (the command line and
// MIDAS belong to the magazine). See the README for each.

#include <cstdint>
#include <string>
#include <vector>

#include "host/Environment.h"

namespace dovrel::host {

enum class ConsoleEncoding { kUtf8, kCp866 };
enum class ScaleMode { kInteger, kFit, kFixed };
// How a picture is enlarged by a factor that is not whole.
enum class ScaleFilter { kSharp, kNearest };

struct HostSettings {
  std::string host = "sdl";                          // DOVREL_HOST: sdl | headless
  std::string script;                                // DOVREL_SCRIPT: headless input script file
  std::string trace;                                 // DOVREL_TRACE: event trace file
  uint32_t startMs = 12U * 3600U * 1000U;            // DOVREL_TIME: hh:mm:ss.cc, default 12:00:00.00
  ScaleMode scaleMode = ScaleMode::kInteger;         // DOVREL_SCALE: integer | fit | N
  int scaleFactor = 0;                               // N of DOVREL_SCALE=N
  ScaleFilter filter = ScaleFilter::kSharp;          // DOVREL_FILTER: sharp | nearest
  int volume = 16;                                   // DOVREL_VOLUME: 0..16
  bool fullscreen = false;                           // DOVREL_FULLSCREEN=1
  ConsoleEncoding console = ConsoleEncoding::kUtf8;  // DOVREL_CONSOLE: utf8 | cp866
  std::string record;                                // DOVREL_RECORD: write the session's input as a script
  uint32_t xmsKb = 65535;                            // DOVREL_XMS_KB: 0 = no XMS driver
  bool noVesa = false;                               // DOVREL_NO_VESA=1
  bool noMouse = false;                              // DOVREL_NO_MOUSE=1
  bool muteInactive = false;                         // DOVREL_MUTE_INACTIVE=1
  std::string snapsDir;       // DOVREL_SNAPS: the folder headless snapshots stay in (default: current folder)
  std::string screenshotDir;  // DOVREL_SCREENSHOTS: where F12 saves (default: ScreenshotFolder)
  std::string title = "dovrel";  // the window's title: set by the program, naming the issue
};

struct SettingsFile;

// Reads every DOVREL_* setting; a window setting the environment leaves
// unset comes from the settings file, if one is given. A malformed variable
// is an error a user can fix: the message names it and what it takes. A
// malformed line of the file is only a note, naming its line, and the
// setting keeps its default.
struct SettingsResult {
  HostSettings settings;
  std::string error;               // empty when all is well
  std::vector<std::string> notes;  // the file's problems, each a whole message, in file order
};
SettingsResult ReadHostSettings(const EnvironmentLookup& lookup, const SettingsFile* file = nullptr);

}  // namespace dovrel::host
