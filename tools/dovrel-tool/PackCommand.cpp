// dovrel-tool pack DIR -o FILE.dat

#include <filesystem>
#include <ostream>
#include <stdexcept>

#include "Checks.h"
#include "Cli.h"
#include "DataImage.h"
#include "FileIo.h"
#include "IssueSource.h"
#include "authoring/IssueBuilder.h"
#include "codec/Crc32.h"

namespace dovrel::tool {
namespace {

// Keep files stand in for an entry as long as its source is what unpack
// wrote (pack's own build still has the recorded CRC).
void UseKeepFiles(const IssueSource& source, codec::BuildOptions& options, Report& report) {
  for (const codec::EntryId id : EntriesOf(source.content)) {
    const RecordSettings& record = RecordOf(source.manifest, id);
    if (record.keep.empty()) {
      continue;
    }
    std::vector<uint8_t> own;
    try {
      own = OwnBuild(source.content, id);
    } catch (const std::invalid_argument&) {
      continue;  // the build below reports it
    }
    const SourcePosition at{source.PathOf(kManifestName), record.line};
    if (codec::Crc32(own) != record.keepCrc) {
      report.AddAt(Severity::kNote, at, PlaceOf(id),
                   "the source has changed since unpack: built afresh, " + record.keep + " not used");
      continue;
    }
    const std::string path = source.PathOf(record.keep);
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) {
      report.ErrorAt(at, PlaceOf(id),
                     path + ": no such file (remove 'keep' and 'keep-crc' to build the entry afresh)");
      continue;
    }
    options.exploded[id] = ReadFileBytes(path);
  }
}

void Print(const IssueSource& source, const Report& report, std::ostream& err) {
  for (const Problem& problem : report.Problems()) {
    err << FormatProblem(source.PositionOf(problem.place), problem) << "\n";
  }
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
  codec::BuildOptions options;
  options.effort = arguments.Has("best") ? codec::ImplodeEffort::kBest : codec::ImplodeEffort::kFast;
  UseKeepFiles(source, options, report);
  if (source.manifest.totalSize) {
    const uint32_t totalSize = *source.manifest.totalSize;
    options.patchDirectory = [totalSize](format::DataDirectory& directory) {
      directory.totalSize = totalSize;
    };
  }
  if (report.Errors() > 0) {
    Print(source, report, streams.err);
    streams.err << folder.string() << ": " << report.Errors() << " error" << (report.Errors() == 1 ? "" : "s")
                << "; nothing written\n";
    return kExitProblems;
  }
  std::vector<uint8_t> file;
  try {
    file = codec::BuildDataFile(source.content, options);
  } catch (const std::invalid_argument& error) {
    report.Error(Place::Directory(), std::string{"the content does not fit the data file: "} + error.what());
    Print(source, report, streams.err);
    return kExitProblems;
  }
  // The file as the viewer will read it: every check, then the loader itself.
  report.Append(CheckDataImage(ReadDataImage(file)));
  std::filesystem::path candidate = output;
  candidate += ".checking";
  WriteFileBytes(candidate, file);
  CheckWithLoader(candidate.string(), report);
  Print(source, report, streams.err);
  if (report.Errors() > 0) {
    std::error_code ignored;
    std::filesystem::remove(candidate, ignored);
    streams.err << folder.string() << ": " << report.Errors() << " error" << (report.Errors() == 1 ? "" : "s")
                << "; nothing written\n";
    return kExitProblems;
  }
  std::error_code error;
  std::filesystem::rename(candidate, output, error);
  if (error) {
    std::filesystem::remove(candidate, error);
    throw ToolFailure{output.string() + ": cannot write: " + error.message()};
  }
  streams.out << "packed " << folder.string() << " into " << output.string() << " (" << file.size()
              << " bytes";
  if (report.Warnings() > 0) {
    streams.out << ", " << report.Warnings() << " warning" << (report.Warnings() == 1 ? "" : "s");
  }
  streams.out << ")\n";
  return kExitOk;
}

}  // namespace dovrel::tool
