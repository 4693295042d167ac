/*
 * Turns the tool's command line into a call of one command and its outcome into an exit status.
 * RunTool answers the general help and version words itself, finds other names in the Commands
 * table and calls that entry's run function with the remaining words. ParseArguments sorts such
 * words into flags, values and positional arguments, and reports bad usage by throwing UsageError,
 * which RunTool catches, as it does ToolFailure, and prints escaped. DataFileArgument resolves a
 * data file name, and FinishOutput checks that the output was really written before an exit status
 * is accepted.
 */
#include "Cli.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "ExportCommand.h"
#include "codec/Escaped.h"
#include "codec/OutputFile.h"
#include "codec/SpeltOnDisk.h"
#include "format/FileNames.h"

namespace dovrel::tool {
namespace {

// Both from CMakeLists.txt, as the viewer's.
constexpr std::string_view kVersion = DOVREL_VERSION;

// Ends at "commands:" because RunTool prints the list from the Commands table between this text
// and kToolHelpEnd. DOVREL_DOC_DIR must be a string literal, since it is joined to its neighbours
// at compile time.
constexpr std::string_view kToolHelp =
    "Usage: dovrel-tool COMMAND [OPTIONS] [ARGUMENTS]\n"
    "       dovrel-tool --help | --version\n"
    "\n"
    "The issue toolkit of dovrel: makes data files (dovrel4.dat) from editable\n"
    "sources and back, and checks them. The manual page: man dovrel-tool; the\n"
    "source format: " DOVREL_DOC_DIR
    "/issue-format.md; the web export:\n"
    "" DOVREL_DOC_DIR
    "/export.md.\n"
    "\n"
    "commands:\n";

// The numbers are written out by hand, so they must be kept in step with the kExit constants.
constexpr std::string_view kToolHelpEnd =
    "\n"
    "Run 'dovrel-tool COMMAND --help' for a command's options.\n"
    "Exit status: 0 success, 1 problems found (or a file could not be read or\n"
    "written), 2 bad usage.\n";

// This and the command texts below are printed as they stand and never parsed, so a change to a
// command's options has to be repeated here.
constexpr std::string_view kUnpackHelp =
    "Usage: dovrel-tool unpack FILE.dat -o DIR [--force]\n"
    "\n"
    "Writes the issue source of a data file into DIR: the manifest issue.txt,\n"
    "font.png, pictures/*.png, sprites/*.png, galleries/*.txt, texts/*.txt and,\n"
    "for a file not made by pack, keep/*.bin (see man dovrel-tool).\n"
    "A damaged entry is unpacked as far as it goes and reported.\n"
    "\n"
    "options:\n"
    "  -o, --output DIR   folder to write (created if missing); nothing in it\n"
    "                     is replaced, and nothing is written, unless --force\n"
    "  -f, --force        write over the files of an existing source (its\n"
    "                     keep/ folder is replaced)\n"
    "  -h, --help         this text\n";

constexpr std::string_view kPackHelp =
    "Usage: dovrel-tool pack DIR -o FILE.dat [--best]\n"
    "\n"
    "Makes a data file from the issue source in DIR (man dovrel-tool).\n"
    "The file is built in memory and checked as 'dovrel-tool check' does;\n"
    "nothing is written if the source or the result has an error. Every\n"
    "problem is reported at its source file and line.\n"
    "\n"
    "options:\n"
    "  -o, --output FILE  data file to write (an existing file is replaced\n"
    "                     whole, only once the new one is complete)\n"
    "      --best         search every match: a few per cent smaller, several times slower\n"
    "  -h, --help         this text\n";

constexpr std::string_view kCheckHelp =
    "Usage: dovrel-tool check FILE.dat [--quiet]\n"
    "\n"
    "Reads a data file as the viewer does and lists every problem, each with\n"
    "the entry, page and line it concerns: damaged or truncated streams,\n"
    "counts above capacity, a totalSize smaller than the content, missing\n"
    "pictures, texts or galleries that the menu or a link opens, page marks\n"
    "that disagree with pageCount, sprites too big for their buffer or cut\n"
    "short, lines running past the screen's right edge, and (as warnings)\n"
    "text or pointer colours hard to see against their picture.\n"
    "Exit status 1 when there is an error; warnings alone give 0.\n"
    "\n"
    "options:\n"
    "  -q, --quiet        print only errors\n"
    "  -h, --help         this text\n";

constexpr std::string_view kFontHelp =
    "Usage: dovrel-tool font FONT.psf[.gz] -o font.png\n"
    "\n"
    "Makes the font image of an issue source (a 16 x 16 grid of the 256\n"
    "glyphs of code page 866, 8 x 16 pixels each) from a Linux console font\n"
    "(PSF1 or PSF2, gzip-compressed or not, glyphs 8 pixels wide and 16\n"
    "high), choosing each code's glyph through the font's Unicode table.\n"
    "Codes the font has no glyph for are listed and left blank.\n"
    "\n"
    "options:\n"
    "  -o, --output FILE  PNG to write\n"
    "  -h, --help         this text\n";

}  // namespace

// Accepts "--name value", "--name=value" and "-n value", with options and arguments in any order.
// With a value option "output" ('o') and a flag "force", the words "in.dat -o out --force" give
// positional "in.dat", values["output"] = "out" and the flag "force". "help" is added to every
// option list, so callers need not declare it. Throws UsageError for an unknown option, a missing
// value or a value given to a flag.
Arguments ParseArguments(const std::vector<std::string>& words, const std::vector<OptionSpec>& options) {
  std::vector<OptionSpec> all = options;
  all.push_back({"help", 'h', false});
  Arguments arguments;
  bool optionsEnded = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // The size test comes before word[0] is read, so an empty word is an argument, and so is a
    // lone "-".
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      arguments.positional.push_back(word);
      continue;
    }
    // Only the first "--" is swallowed; a later one is an ordinary argument.
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    const OptionSpec* option = nullptr;
    std::string inlineValue;
    bool hasInlineValue = false;
    if (word.starts_with("--")) {
      std::string name = word.substr(2);
      // Splits at the first '=', so "--output=a=b" has the value "a=b". The value is copied before
      // resize cuts it off the name.
      if (const auto equals = name.find('='); equals != std::string::npos) {
        inlineValue = name.substr(equals + 1);
        // Kept apart from the text because "--output=" gives an empty value, which must not make
        // the parser take the next word.
        hasInlineValue = true;
        name.resize(equals);
      }
      const auto it =
          std::find_if(all.begin(), all.end(), [&](const OptionSpec& s) { return s.longName == name; });
      if (it != all.end()) {
        option = &*it;
      }
    } else if (word.size() == 2) {
      // Short options stand alone: "-fo" or "-oFILE" matches nothing here and ends as an unknown
      // option.
      const auto it =
          std::find_if(all.begin(), all.end(), [&](const OptionSpec& s) { return s.shortName == word[1]; });
      if (it != all.end()) {
        option = &*it;
      }
    }
    if (option == nullptr) {
      throw UsageError{"unknown option '" + word + "'"};
    }
    // Results are stored under the long name, whichever spelling was used, so callers look up one
    // key.
    const std::string name{option->longName};
    if (!option->takesValue) {
      if (hasInlineValue) {
        throw UsageError{"option '--" + name + "' takes no value"};
      }
      arguments.flags.insert(name);
      continue;
    }
    if (!hasInlineValue) {
      if (i + 1 >= words.size()) {
        throw UsageError{"option '" + word + "' needs a value"};
      }
      // The next word is taken whatever it looks like, even with a leading dash, and ++i keeps the
      // loop from reading it again.
      inlineValue = words[++i];
    }
    // A repeated option overwrites the earlier value, so the last one counts.
    arguments.values[name] = inlineValue;
  }
  return arguments;
}

// Built on the first call and shared afterwards. Returning a reference matters: RunTool compares
// iterators from separate calls, which must belong to the same vector. The order here is the order
// of the help list.
const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"unpack", "data file -> editable issue source", kUnpackHelp, RunUnpack},
      {"pack", "editable issue source -> data file (checked)", kPackHelp, RunPack},
      {"check", "list every problem of a data file", kCheckHelp, RunCheck},
      {"font", "font image from a Linux console font (PSF)", kFontHelp, RunFont},
      {"export", kExportSummary, kExportHelp, RunExport},
  };
  return commands;
}

int RunTool(const std::vector<std::string>& words, Streams streams) {
  auto printToolHelp = [](std::ostream& out) {
    out << kToolHelp;
    for (const Command& command : Commands()) {
      std::string name{command.name};
      // Pads the name so the summaries line up: "unpack" gets four spaces. A name of more than 10
      // characters would be cut.
      name.resize(10, ' ');
      out << "  " << name << command.summary << "\n";
    }
    out << kToolHelpEnd;
  };
  // Help that was not asked for goes to the error stream with the usage status; asked for, it goes
  // to the output stream with success.
  if (words.empty()) {
    printToolHelp(streams.err);
    return kExitUsage;
  }
  const std::string& first = words.front();
  if (first == "--help" || first == "-h" || first == "help") {
    if (first == "help" && words.size() > 1) {
      for (const Command& command : Commands()) {
        if (command.name == words[1]) {
          streams.out << command.help;
          return kExitOk;
        }
      }
      streams.err << kToolName << ": unknown command '" << codec::Escaped(words[1]) << "'\n";
      return kExitUsage;
    }
    printToolHelp(streams.out);
    return kExitOk;
  }
  if (first == "--version" || first == "-V") {
    streams.out << kToolName << " " << kVersion << "\n";
    return kExitOk;
  }
  const auto it =
      std::find_if(Commands().begin(), Commands().end(), [&](const Command& c) { return c.name == first; });
  if (it == Commands().end()) {
    streams.err << kToolName << ": unknown command '" << codec::Escaped(first)
                << "' (see 'dovrel-tool --help')\n";
    return kExitUsage;
  }
  const std::vector<std::string> rest(words.begin() + 1, words.end());
  // After "--" every word is an argument, a file called -h among them.
  const auto optionsEnd = std::find(rest.begin(), rest.end(), std::string("--"));
  // Looks for a help word before the command runs, so help is shown even when the other words are
  // bad usage. When "--" is absent, optionsEnd is rest.end() and every word is searched.
  if (std::find_if(rest.begin(), optionsEnd,
                   [](const std::string& w) { return w == "--help" || w == "-h"; }) != optionsEnd) {
    streams.out << it->help;
    return kExitOk;
  }
  // Only these two types become messages: UsageError adds a pointer to the help and returns
  // kExitUsage, ToolFailure returns kExitProblems. Anything else leaves RunTool.
  try {
    return it->run(rest, streams);
  } catch (const UsageError& error) {
    // Every message that echoes a word or a file name goes out escaped.
    streams.err << kToolName << " " << it->name << ": " << codec::Escaped(error.message, std::string::npos)
                << "\n"
                << "Run 'dovrel-tool " << it->name << " --help' for usage.\n";
    return kExitUsage;
  } catch (const ToolFailure& failure) {
    streams.err << kToolName << " " << it->name << ": " << codec::Escaped(failure.message, std::string::npos)
                << "\n";
    return kExitProblems;
  }
}

// Notes from the name lookup go to err, which keeps them out of a command's normal output. Callers
// should open the returned path, which need not be spelt as given.
std::string DataFileArgument(const std::string& given, std::ostream& err) {
  std::vector<std::string> notes;
  const std::filesystem::path path = codec::ResolveSpeltOnDisk(given, format::kDataFileName, notes);
  for (const std::string& note : notes) {
    err << kToolName << ": " << note << "\n";
  }
  return path.string();
}

// Passes code through when everything was written, and otherwise replaces it, even a success, with
// kExitProblems. Call it after the last output, as later writes are not covered. file may be null,
// and then only the stream is tested.
int FinishOutput(int code, std::ostream& out, std::FILE* file, std::ostream& err) {
  // Cleared so that a value found below comes from these flushes and not from some older call.
  errno = 0;
  out.flush();
  // Stream and file errors stick, so a write that failed long before this flush is still noticed.
  // The stream is flushed first, in case its bytes pass through file.
  bool failed = !out;
  if (file != nullptr && (std::fflush(file) != 0 || std::ferror(file) != 0)) {
    failed = true;
  }
  if (!failed) {
    return code;
  }
  // The failing write may lie far back, its errno long gone; a pipe whose
  // reader has gone still says so.
  if (errno == 0 && file != nullptr && codec::PipeWithoutReader(::fileno(file))) {
    errno = EPIPE;
  }
  err << kToolName << ": cannot write the standard output"
      << (errno != 0 ? std::string{": "} + std::strerror(errno)
                     : std::string{" (a full disk, or a closed pipe?)"})
      << "; what was written is incomplete\n";
  return kExitProblems;
}

}  // namespace dovrel::tool
