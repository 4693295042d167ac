// dovrel-tool export FILE.dat -o DIR | --text FILE.dat [-o FILE.txt]

#include "ExportCommand.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>

#include "ExportHtml.h"
#include "ExportIssue.h"
#include "ExportLanguageTag.h"
#include "ExportSingleFile.h"
#include "ExportText.h"
#include "ExportViewer.h"
#include "FileIo.h"
#include "StagedFolder.h"
#include "codec/Escaped.h"
#include "format/FileNames.h"

namespace dovrel::tool {
namespace {

constexpr const char* kForceHint = "give --force to write over them, or another folder";

// The page's folder: the page from the browser build, the issue with its
// module, issue.json and the site, moved in over an earlier export only
// with --force.
void WriteViewerExport(const Arguments& arguments, ViewerIssue issue, const SiteFiles& site,
                       StagedFolder& staged, Streams streams) {
  // The caller leaves the module unset; it is chosen here, before the folder is written, because
  // the page's files depend on it.
  issue.module = PageModule(arguments, issue.dataFile, streams);
  const std::filesystem::path viewerFiles = arguments.Has("viewer-files")
                                                ? std::filesystem::path(arguments.Value("viewer-files"))
                                                : DefaultViewerFiles();
  // Everything is written to the staged folder first, so a failure here comes before the move into
  // the output folder.
  WriteViewerFolder(staged.Path(), viewerFiles, issue, site);
  const bool force = arguments.Has("force");
  staged.RefuseOverwrites(force, kForceHint);
  // An earlier export's module would play with an issue that has none.
  const std::filesystem::path folder = arguments.Value("output");
  const std::filesystem::path stale = folder / format::kModuleFileName;
  std::error_code error;
  // The status of the link itself is asked for, so a dangling symbolic link also counts as an
  // earlier module. With the error code, a missing output folder gives false instead of an
  // exception.
  const bool staleModule =
      !issue.module && std::filesystem::exists(std::filesystem::symlink_status(stale, error));
  // An issue without a module puts no such file in the staged folder, so this leftover needs a
  // check of its own. It must come before the move for "nothing written" to be true.
  if (staleModule && !force) {
    throw ToolFailure{codec::Escaped(stale.string()) +
                      " exists and this issue has no module: nothing written; give --force to remove it, "
                      "or another folder"};
  }
  staged.MoveIntoPlace();
  // Removed only after the move, so a failed move does not cost the earlier export its module.
  // remove also returns false when the file is already gone, without setting the error; that is no
  // failure. When it does fail, the new files are already in place, hence the advice to finish by
  // hand.
  if (staleModule && !std::filesystem::remove(stale, error) && error) {
    throw ToolFailure{codec::Escaped(stale.string()) + ": cannot remove the earlier issue's module: " +
                      error.message() + "; remove it by hand"};
  }
  // Which build the page came from, as a tool may find more than one.
  streams.out << codec::Escaped((folder / "index.html").string()) << ": the page from "
              << codec::Escaped(viewerFiles.string()) << ", the program, the issue and "
              << codec::Escaped((folder / "site" / "index.html").string()) << " written\n";
}

}  // namespace

void WarnExport(Streams streams, const std::string& path, const std::string& warning) {
  streams.err << kToolName << " export: " << codec::Escaped(path) << ": "
              << codec::Escaped(warning, std::string::npos) << "\n";
}

std::optional<std::filesystem::path> PageModule(const Arguments& arguments,
                                                const std::filesystem::path& dataFile, Streams streams) {
  // Without --module the choice gets no path, which leaves it to look beside the data file.
  const ModuleChoice music =
      ChooseModule(arguments.Has("module") ? std::optional<std::filesystem::path>{arguments.Value("module")}
                                           : std::nullopt,
                   dataFile);
  // A warning does not stop the export: the module, or none, is returned either way.
  if (!music.warning.empty()) {
    WarnExport(streams, dataFile.string(), music.warning);
  }
  return music.module;
}

// Mistakes in the command line are thrown as UsageError before the issue is read. After that the
// issue is read once, and the same ExportedIssue feeds either the plain text or the site; the
// viewer export adds its page around that site.
int RunExport(const std::vector<std::string>& words, Streams streams) {
  const Arguments arguments = ParseArguments(words, {{"output", 'o', true},
                                                     {"text", 't', false},
                                                     {"force", 'f', false},
                                                     {"title", 0, true},
                                                     {"language", 0, true},
                                                     {"viewer", 0, false},
                                                     {"viewer-files", 0, true},
                                                     {"module", 0, true},
                                                     {"single-file", 0, false}});
  if (arguments.positional.size() != 1) {
    throw UsageError{arguments.positional.empty() ? "no data file given" : "give one data file"};
  }
  const std::string language = arguments.Has("language") ? arguments.Value("language") : "ru";
  if (!IsLanguageTag(language)) {
    throw UsageError{"--language " + codec::Escaped(language) +
                     ": not a language tag (BCP 47, such as ru, uk, be-tarask or sr-Latn)"};
  }
  const std::string path = DataFileArgument(arguments.positional.front(), streams.err);
  // Leaves before the checks below, so the rules for -o, --text and --module there do not apply to
  // a single file; its function gets the parsed arguments as they are.
  if (arguments.Has("single-file")) {
    return RunExportSingleFile(arguments, path, streams);
  }
  const bool text = arguments.Has("text");
  const std::string output = arguments.Value("output");
  // Only --text can do without -o, as it then prints to standard output.
  if (!text && output.empty()) {
    throw UsageError{"no site folder given (-o DIR), and no --text"};
  }
  const std::filesystem::path folder = output;
  const bool viewer = arguments.Has("viewer");
  if (viewer && text) {
    throw UsageError{"--viewer writes a folder, --text a text: give one of them"};
  }
  // This also refuses --module with --text, since --viewer cannot be set there.
  if (arguments.Has("module") && !viewer) {
    throw UsageError{"--module is the page's music: it goes with --viewer"};
  }

  // Warnings go to the error stream, so the text of --text can be redirected without them.
  const ExportedIssue issue = ReadIssueForExport(path);
  for (const std::string& warning : issue.warnings) {
    WarnExport(streams, path, warning);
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

  // The default is the file name without folder and extension, so issues/dovrel4.dat gives
  // "dovrel4". An empty --title still counts as given.
  const std::string title =
      arguments.Has("title") ? arguments.Value("title") : std::filesystem::path(path).stem().string();
  // The whole site is built in memory before the staged folder is made.
  const SiteFiles files = BuildSite(issue, title, language);
  // Staged beside the folder and moved in whole: no file of the reader's is
  // replaced unless --force, and a failure leaves the folder as it was.
  StagedFolder staged(folder);
  if (viewer) {
    WriteViewerExport(arguments, ViewerIssue{path, {}, title, language}, files, staged, streams);
    return kExitOk;
  }
  for (const auto& [name, bytes] : files) {
    const std::filesystem::path file = staged.Path() / name;
    // Names may hold subfolders, so each file's parent is made first. It is asked for once per
    // file, and so is often there already.
    MakeFolder(file.parent_path());
    WriteFileText(file, bytes);
  }
  // Checked when every file is staged and before the move, so that the whole set is compared with
  // the folder.
  staged.RefuseOverwrites(arguments.Has("force"), kForceHint);
  staged.MoveIntoPlace();
  streams.out << codec::Escaped((folder / "index.html").string()) << ": " << files.size()
              << " files written\n";
  return kExitOk;
}

}  // namespace dovrel::tool
