#include "driver/CommandLine.h"

#include <system_error>

#include "driver/Music.h"
#include "store/DataLoader.h"

#ifndef DOVREL_VERSION
#define DOVREL_VERSION "unknown"
#endif

namespace dovrel::driver {
namespace {

bool IsUsageParameter(const std::string& parameter) {
  static constexpr std::string_view kUsage = "/sound";
  if (parameter.size() != kUsage.size()) {
    return false;
  }
  for (size_t i = 0; i < kUsage.size(); ++i) {
    const char c = parameter[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != kUsage[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  line.dataFile = std::string(format::kDataFileName);
  line.moduleFile = std::string(format::kModuleFileName);
  if (arguments.size() == 1) {
    if (arguments[0] == "--help" || arguments[0] == "-h") {
      line.action = CommandLine::Action::kHelp;
      return line;
    }
    if (arguments[0] == "--version") {
      line.action = CommandLine::Action::kVersion;
      return line;
    }
  }
  auto rest = arguments.begin();
  if (!arguments.empty() && !arguments[0].empty() && !IsUsageParameter(arguments[0])) {
    const std::filesystem::path named = arguments[0];
    std::error_code error;
    if (std::filesystem::is_directory(named, error)) {
      line.dataFile = named / std::string(format::kDataFileName);
      line.moduleFile = named / std::string(format::kModuleFileName);
      ++rest;
    } else if (named.filename() == std::string(format::kDataFileName)) {
      // Named even when it is missing: the loader's message then says where.
      line.dataFile = named;
      line.moduleFile = named.parent_path() / std::string(format::kModuleFileName);
      ++rest;
    }
  }
  line.parameters.assign(rest, arguments.end());
  return line;
}

std::string IssueName(const std::filesystem::path& dataFile) {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(dataFile, error).parent_path();
  if (error) {
    folder = dataFile.parent_path();
  }
  const std::string name = folder.filename().string();
  return name.empty() ? folder.string() : name;
}

std::string HelpText() {
  return "Usage: dovrel [ISSUE] [SOUND OPTION]...\n"
         "       dovrel --help | -h | --version\n"
         "\n"
         "Shows an issue of the disk magazine in a window. ISSUE is the issue's folder, or\n"
         "its data file dovrel4.dat; without it the issue in the current folder opens. The\n"
         "music module dovrel4.s3m beside the data file plays when it is there.\n"
         "\n"
         "Sound options, read only when the music module is there (the MIDAS environment\n"
         "variable holds more, read first):\n"
         "  -sN                sound device: 1 GUS, 2 PAS, 3 WSS, 4 SB, 5 no sound\n"
         "  -pXXX -iN -dN -cN  port (hex), IRQ, DMA, card type: accepted, no effect\n"
         "  -mN                mixing rate in Hz\n"
         "  -e                 do not use EMS: no effect\n"
         "  -oXXX              output: 8 8-bit, 1 16-bit, s stereo, m mono\n"
         "  /SOUND             as the first parameter: the magazine's own list of these\n"
         "\n"
         "In the magazine the mouse drives everything; Escape or the right button steps\n"
         "back. Keys of the window: Alt+Enter fullscreen, F12 screenshot, Ctrl+M mute,\n"
         "Ctrl+Minus and Ctrl+Equals volume.\n"
         "\n"
         "Window settings, from the environment or, without the variable, from the\n"
         "settings file $XDG_CONFIG_HOME/dovrel/dovrel.conf (~/.config/dovrel/dovrel.conf),\n"
         "one 'key = value' a line:\n"
         "  DOVREL_SCALE          scale          integer, fit or a whole factor N (integer)\n"
         "  DOVREL_FILTER         filter         fit's scaling: sharp or nearest (sharp)\n"
         "  DOVREL_FULLSCREEN     fullscreen     1 starts fullscreen (0)\n"
         "  DOVREL_VOLUME         volume         0 to 16 (16)\n"
         "  DOVREL_MUTE_INACTIVE  mute_inactive  1 mutes while the window has no focus (0)\n"
         "  DOVREL_SCREENSHOTS    screenshots    folder for F12 screenshots (current folder)\n"
         "Further environment settings (DOVREL_TRACE, DOVREL_RECORD, DOVREL_HOST and more)\n"
         "are in the README.\n"
         "\n"
         "Exit status: 0 as the magazine ends (a missing or damaged data file too), 2\n"
         "without extended memory or for a malformed setting, 100 for a data file shorter\n"
         "than its head or failing to read part-way, 203 for an exhausted heap.\n";
}

std::string VersionText() {
  return std::string("dovrel ") + DOVREL_VERSION + "\n";
}

}  // namespace dovrel::driver
