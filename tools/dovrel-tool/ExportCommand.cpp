// dovrel-tool export FILE.dat -o DIR | --text FILE.dat [-o FILE.txt]

#include "ExportCommand.h"

#include <filesystem>
#include <ostream>

#include "ExportHtml.h"
#include "ExportIssue.h"
#include "ExportText.h"
#include "ExportViewer.h"
#include "FileIo.h"
#include "StagedFolder.h"
#include "codec/Escaped.h"

namespace dovrel::tool {

int RunExport(const std::vector<std::string>& words, Streams streams) {
  const Arguments arguments = ParseArguments(words, {{"output", 'o', true},
                                                     {"text", 't', false},
                                                     {"force", 'f', false},
                                                     {"title", 0, true},
                                                     {"language", 0, true},
                                                     {"viewer", 0, false},
                                                     {"viewer-files", 0, true}});
  if (arguments.positional.size() != 1) {
    throw UsageError{arguments.positional.empty() ? "no data file given" : "give one data file"};
  }
  const std::string path = DataFileArgument(arguments.positional.front(), streams.err);
  const bool text = arguments.Has("text");
  const std::string output = arguments.Value("output");
  if (!text && output.empty()) {
    throw UsageError{"no site folder given (-o DIR), and no --text"};
  }
  const std::filesystem::path folder = output;
  const bool viewer = arguments.Has("viewer");
  if (viewer && text) {
    throw UsageError{"--viewer writes a folder, --text a text: give one of them"};
  }

  const ExportedIssue issue = ReadIssueForExport(path);
  for (const std::string& warning : issue.warnings) {
    streams.err << kToolName << " export: " << codec::Escaped(path) << ": "
                << codec::Escaped(warning, std::string::npos) << "\n";
  }
  if (text) {
    const std::string plain = IssuePlainText(issue);
    if (output.empty()) {
      streams.out << plain;
    } else {
      WriteFileText(output, plain);
    }
    return kExitOk;
  }

  const std::string title =
      arguments.Has("title") ? arguments.Value("title") : std::filesystem::path(path).stem().string();
  const std::string language = arguments.Has("language") ? arguments.Value("language") : "ru";
  const SiteFiles files = BuildSite(issue, title, language);
  // Staged beside the folder and moved in whole: no file of the reader's is
  // replaced unless --force, and a failure leaves the folder as it was.
  StagedFolder staged(folder);
  if (viewer) {
    WriteViewerFolder(staged.Path(),
                      arguments.Has("viewer-files") ? std::filesystem::path(arguments.Value("viewer-files"))
                                                    : DefaultViewerFiles(),
                      path, files);
    staged.RefuseOverwrites(arguments.Has("force"), "give --force to write over them, or another folder");
    staged.MoveIntoPlace();
    streams.out << codec::Escaped((folder / "index.html").string())
                << ": the page, the program, the issue and "
                << codec::Escaped((folder / "site" / "index.html").string()) << " written\n";
    return kExitOk;
  }
  for (const auto& [name, bytes] : files) {
    const std::filesystem::path file = staged.Path() / name;
    MakeFolder(file.parent_path());
    WriteFileText(file, bytes);
  }
  staged.RefuseOverwrites(arguments.Has("force"), "give --force to write over them, or another folder");
  staged.MoveIntoPlace();
  streams.out << codec::Escaped((folder / "index.html").string()) << ": " << files.size()
              << " files written\n";
  return kExitOk;
}

}  // namespace dovrel::tool
