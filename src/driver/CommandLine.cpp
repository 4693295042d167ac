/*
 * Decides what the program is to do from its arguments and supplies the fixed texts for help and
 * version. ReadCommandLine first takes a lone help or version request, then tests whether the
 * first argument names an issue, and at last passes the remaining arguments on untouched as the
 * magazine's parameters. File lookups go through the codec helpers, so both paths come back in
 * their spelling on disk and notes about duplicates gather in the result. IssueName works
 * separately, on a data file path already found.
 */
#include "driver/CommandLine.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "codec/Escaped.h"
#include "codec/NameAnyCase.h"
#include "codec/SpeltOnDisk.h"
#include "format/FileNames.h"

#ifndef DOVREL_VERSION
#define DOVREL_VERSION "unknown"
#endif
#ifndef DOVREL_DOC_DIR
// Must be a string literal, because HelpText joins it to the neighbouring literals at compile
// time.
#define DOVREL_DOC_DIR "/usr/share/doc/dovrel"
#endif

namespace dovrel::driver {
namespace {

bool IsUsageParameter(const std::string& parameter) {
  return codec::SameNameAnyCase(parameter, "/sound");
}

// A parameter a user meant as a file or folder, never a sound option: those
// are a prefix and a letter, with no '/' further on.
bool LooksLikePath(const std::string& parameter) {
  // The search for '/' starts at index 1, so "/sound" or "/x" is no path while "/tmp/x" is. The
  // size test comes before the substr, keeping its start from wrapping below zero, and leaves a
  // bare ".dat" as an option.
  static constexpr std::string_view kDat = ".dat";
  return parameter.find('/', 1) != std::string::npos ||
         (parameter.size() > kDat.size() &&
          codec::SameNameAnyCase(std::string_view(parameter).substr(parameter.size() - kDat.size()), kDat));
}

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  // With a second argument present, "--help" is not special and goes on as an ordinary parameter.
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
  std::filesystem::path folder;
  bool named = false;
  // First argument that belongs to the magazine; it moves on by one only when the first argument
  // named the issue.
  auto rest = arguments.begin();
  if (!arguments.empty() && !arguments[0].empty() && !IsUsageParameter(arguments[0])) {
    const std::filesystem::path given = arguments[0];
    std::error_code error;
    // Taken once for the path as typed and used again below to choose the wording of the refusal.
    const std::filesystem::file_status status = std::filesystem::status(given, error);
    if (std::filesystem::is_directory(status)) {
      // dataFile stays empty here, which sends this case to the lookup in the folder near the end.
      folder = given;
      named = true;
    } else if (codec::SameNameAnyCase(given.filename().string(), format::kDataFileName)) {
      line.dataFile = codec::ResolveSpeltOnDisk(given, format::kDataFileName, line.notes);
      // The module is looked up beside the data file, so "old/DOVREL4.DAT" searches "old" for
      // both.
      line.moduleFile = codec::FindSpeltOnDisk(given.parent_path(), format::kModuleFileName, line.notes);
      if (!std::filesystem::exists(line.dataFile, error)) {
        line.action = CommandLine::Action::kNoIssue;
      }
      named = true;
    } else if (LooksLikePath(arguments[0])) {
      line.action = CommandLine::Action::kNoIssue;
    }
    if (line.action == CommandLine::Action::kNoIssue) {
      // Replaces the notes, dropping any line about spellings gathered above, since no file will
      // be read. An existing "a/readme.dat" gives "not an issue"; a missing one gives "no such
      // file or folder".
      line.notes = {codec::Escaped(arguments[0], std::string::npos) +
                    (std::filesystem::exists(status) ? ": not an issue" : ": no such file or folder") +
                    "; the first parameter names the issue's folder or its data file " +
                    std::string(format::kDataFileName)};
      return line;
    }
    if (named) {
      ++rest;
    }
  }
  // Reached with the named folder, or with an empty one that means the current folder.
  if (line.dataFile.empty()) {
    line.dataFile = codec::FindSpeltOnDisk(folder, format::kDataFileName, line.notes);
    line.moduleFile = codec::FindSpeltOnDisk(folder, format::kModuleFileName, line.notes);
  }
  // {"disk", "-s5"} with an existing folder "disk" leaves {"-s5"}; {"-s5"} alone is kept whole.
  line.parameters.assign(rest, arguments.end());
  return line;
}

std::string IssueName(const std::filesystem::path& dataFile) {
  std::error_code error;
  // Made absolute first, because a bare "dovrel4.dat" has no parent to take a name from; run in
  // "/mags/four" it gives "four".
  std::filesystem::path folder = std::filesystem::absolute(dataFile, error).parent_path();
  if (error) {
    folder = dataFile.parent_path();
  }
  const std::string name = folder.filename().string();
  // The root folder has no last part, so a data file directly under it gives "/".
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
         "one 'key = value' a line, under [dovrel] or no section:\n"
         "  DOVREL_SCALE          scale          integer, fit or a whole factor N (integer)\n"
         "  DOVREL_FILTER         filter         fit's scaling: sharp or nearest (sharp)\n"
         "  DOVREL_FULLSCREEN     fullscreen     1 starts fullscreen (0)\n"
         "  DOVREL_VOLUME         volume         0 to 16 (16)\n"
         "  DOVREL_MUTE_INACTIVE  mute_inactive  1 mutes while the window has no focus (0)\n"
         "  DOVREL_SCREENSHOTS    screenshots    folder for F12 screenshots\n"
         "                                       ($XDG_PICTURES_DIR/dovrel, ~/Pictures/dovrel)\n"
         "An example settings file, every key at its default:\n"
         "  " DOVREL_DOC_DIR
         "/examples/dovrel.conf\n"
         "Further environment settings (DOVREL_TRACE, DOVREL_RECORD, DOVREL_HOST and more)\n"
         "are in the manual page: man dovrel. The toolkit: man dovrel-tool.\n"
         "\n"
         "Exit status: 0 as the magazine ends (a missing or damaged data file too), 2\n"
         "without extended memory, for a malformed setting or for a first parameter that\n"
         "names no issue, 100 for a data file shorter than its head or failing to read\n"
         "part-way, 203 for an exhausted heap.\n";
}

std::string VersionText() {
  return std::string("dovrel ") + DOVREL_VERSION + "\n";
}

}  // namespace dovrel::driver
