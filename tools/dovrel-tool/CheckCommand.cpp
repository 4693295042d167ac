// dovrel-tool check FILE.dat

#include <ostream>

#include "Checks.h"
#include "Cli.h"
#include "DataImage.h"
#include "FileIo.h"
#include "codec/Escaped.h"

namespace dovrel::tool {

// One path goes in and one report comes out: the file is read whole, parsed into an image, judged
// by CheckDataImage and then by CheckWithLoader, which add to the same report. The totals are
// taken after both, so they cover both. Errors alone decide the exit code; a file with nothing but
// warnings still returns kExitOk.
int RunCheck(const std::vector<std::string>& words, Streams streams) {
  const Arguments arguments = ParseArguments(words, {{"quiet", 'q', false}});
  if (arguments.positional.size() != 1) {
    throw UsageError{arguments.positional.empty() ? "no data file given" : "give one data file"};
  }
  const std::string path = DataFileArgument(arguments.positional.front(), streams.err);
  const std::string shown = codec::Escaped(path, std::string::npos);
  const std::vector<uint8_t> file = ReadFileBytes(path);
  const DataImage image = ReadDataImage(file);
  if (!image.headComplete && !image.MagicOk()) {
    // Not a cut-off data file but something else: "copy it again" would mislead.
    throw ToolFailure{codec::Escaped(path) + ": not a data file (it does not start with \"DV3\")"};
  }
  Report report = CheckDataImage(image);
  // The viewer's own verdict, in its own words, after the reasons.
  CheckWithLoader(path, report);
  const bool quiet = arguments.Has("quiet");
  for (const Problem& problem : report.Problems()) {
    // Quiet drops warnings from the list, never errors.
    if (!quiet || problem.severity == Severity::kError) {
      streams.err << FormatProblem({path, 0}, problem) << "\n";
    }
  }
  const int errors = report.Errors();
  const int warnings = report.Warnings();
  // A clean result goes to out and a failed one to err. With quiet, a file without errors prints
  // no summary, but the error summary still counts the warnings left out of the list.
  if (errors == 0 && !quiet) {
    streams.out << shown << ": no errors"
                << (warnings > 0 ? ", " + std::to_string(warnings) + " warning" + (warnings == 1 ? "" : "s")
                                 : std::string{})
                << "\n";
  } else if (errors > 0) {
    streams.err << shown << ": " << errors << " error" << (errors == 1 ? "" : "s") << ", " << warnings
                << " warning" << (warnings == 1 ? "" : "s") << "\n";
  }
  return errors > 0 ? kExitProblems : kExitOk;
}

}  // namespace dovrel::tool
