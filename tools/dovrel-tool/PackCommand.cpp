// dovrel-tool pack DIR -o FILE.dat

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <stdexcept>

#include "Checks.h"
#include "Cli.h"
#include "DataImage.h"
#include "FileIo.h"
#include "IssueSource.h"
#include "authoring/IssueBuilder.h"
#include "codec/ConfinedPath.h"
#include "codec/Crc32.h"
#include "codec/Escaped.h"
#include "codec/OutputFile.h"

namespace dovrel::tool {
namespace {

// Keep files stand in for an entry as long as its source is what unpack
// wrote (pack's own build still has the recorded CRC).
void UseKeepFiles(const IssueSource& source, authoring::BuildOptions& options, Report& report) {
  for (const authoring::EntryId id : EntriesOf(source.content)) {
    const RecordSettings& record = RecordOf(source.manifest, id);
    if (record.keep.empty()) {
      continue;
    }
    const SourcePosition at{source.PathOf(kManifestName), record.line};
    // A keep file outside the folder is refused whatever its CRC says: a
    // CRC anyone can compute must not pull a foreign file into the issue.
    std::string why;
    if (!codec::ConfinedPath(source.folder, record.keep, why)) {
      report.ErrorAt(
          at, PlaceOf(id),
          "keep = '" + codec::Escaped(record.keep) + "' " + why + ": a source names files inside its folder");
      continue;
    }
    std::vector<uint8_t> own;
    try {
      own = OwnBuild(source.content, id);
    } catch (const std::invalid_argument&) {
      continue;  // the build below reports it
    }
    if (codec::Crc32(own) != record.keepCrc) {
      report.AddAt(Severity::kNote, at, PlaceOf(id),
                   "the source has changed since unpack: built afresh, " + record.keep + " not used");
      continue;
    }
    const std::optional<std::string> path = source.FileAt(
        record.keep, at, PlaceOf(id), " (remove 'keep' and 'keep-crc' to build the entry afresh)", report);
    if (path) {
      options.exploded[id] = ReadFileBytes(*path);
    }
  }
}

// The built file in the system's temporary folder, for the loader to read.
class PrivateCopy {
 public:
  explicit PrivateCopy(std::span<const uint8_t> bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "dovrel-pack-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
      throw ToolFailure{"cannot create a temporary file to check the result: " +
                        std::string{std::strerror(errno)}};
    }
    ::close(fd);
    path_ = pattern;
    WriteFileBytes(path_, bytes);
  }
  ~PrivateCopy() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;
  [[nodiscard]] std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

void Print(const IssueSource& source, const Report& report, std::ostream& err) {
  for (const Problem& problem : report.Problems()) {
    err << FormatProblem(source.PositionOf(problem.place), problem) << "\n";
  }
}

// The last line of a pack that found errors.
void SayNothingWritten(const std::filesystem::path& folder, const Report& report, std::ostream& err) {
  err << codec::Escaped(folder.string()) << ": " << report.Errors() << " error"
      << (report.Errors() == 1 ? "" : "s") << "; nothing written\n";
}

}  // namespace

int RunPack(const std::vector<std::string>& words, Streams streams) {
  const Arguments arguments = ParseArguments(words, {{"output", 'o', true}, {"best", 0, false}});
  if (arguments.positional.size() != 1) {
    throw UsageError{arguments.positional.empty() ? "no source folder given" : "give one source folder"};
  }
  if (!arguments.Has("output")) {
    throw UsageError{"no output file given (-o FILE.dat)"};
  }
  const std::filesystem::path folder = arguments.positional.front();
  const std::filesystem::path output = arguments.Value("output");

  Report report;
  const IssueSource source = ReadIssueSource(folder, report);
  authoring::BuildOptions options;
  options.effort = arguments.Has("best") ? authoring::ImplodeEffort::kBest : authoring::ImplodeEffort::kFast;
  UseKeepFiles(source, options, report);
  if (source.manifest.totalSize) {
    const uint32_t totalSize = *source.manifest.totalSize;
    options.patchDirectory = [totalSize](format::DataDirectory& directory) {
      directory.totalSize = totalSize;
    };
  }
  if (report.Errors() > 0) {
    Print(source, report, streams.err);
    SayNothingWritten(folder, report, streams.err);
    return kExitProblems;
  }
  std::vector<uint8_t> file;
  try {
    file = authoring::BuildDataFile(source.content, options);
  } catch (const std::invalid_argument& error) {
    report.Error(Place::Directory(), std::string{"the content does not fit the data file: "} + error.what());
    Print(source, report, streams.err);
    return kExitProblems;
  }
  // The file as the viewer will read it: every check, then the loader itself
  // (on a private copy, so that the output is written once, whole).
  report.Append(CheckDataImage(ReadDataImage(file)));
  codec::OutputFile out(output.string());
  if (out.Failed()) {
    throw ToolFailure{codec::Escaped(output.string()) + ": " + out.Error()};
  }
  {
    const PrivateCopy candidate(file);
    CheckWithLoader(candidate.Path(), report);
  }
  Print(source, report, streams.err);
  if (report.Errors() > 0) {
    out.Discard();
    SayNothingWritten(folder, report, streams.err);
    return kExitProblems;
  }
  out.Write(file);
  if (const std::string error = out.Commit(); !error.empty()) {
    throw ToolFailure{codec::Escaped(output.string()) + ": " + error};
  }
  streams.out << "packed " << codec::Escaped(folder.string()) << " into " << codec::Escaped(output.string())
              << " (" << file.size() << " bytes";
  if (report.Warnings() > 0) {
    streams.out << ", " << report.Warnings() << " warning" << (report.Warnings() == 1 ? "" : "s");
  }
  streams.out << ")\n";
  return kExitOk;
}

}  // namespace dovrel::tool
