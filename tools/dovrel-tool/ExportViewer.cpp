/*
 * Builds the web viewer's folder around one issue: the built page's files, the issue's data and
 * module, issue.json and the site's pages. The page's files come from a list when their folder has
 * one, else from a walk of that folder. Both ways check them before anything is written, so an
 * incomplete page stops the export early. The offline list is written last, because it is made
 * from the files then in the folder. Other functions here find the built page and the module when
 * the user names neither.
 */
#include "ExportViewer.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <system_error>

#include "Cli.h"
#include "ExportIssueJson.h"
#include "ExportOffline.h"
#include "FileIo.h"
#include "TextLines.h"
#include "codec/Escaped.h"
#include "codec/NameAnyCase.h"
#include "format/FileNames.h"

namespace dovrel::tool {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSiteFolder = "site";
constexpr std::string_view kModuleSuffix = ".s3m";
// The single file's template: the page-extras export reads it, --viewer
// does not copy it.
constexpr std::string_view kSingleFileTemplate = "single.html";
// Without these two the folder is not a built page at all.
constexpr std::array<std::string_view, 2> kPageCore = {"dovrel-program.wasm", "index.html"};

// The site's cover page points back to the page.
void LinkBack(SiteFiles& site) {
  std::string& index = site["index.html"];
  const std::string main = "<main>\n";
  const size_t at = index.find(main);
  if (at != std::string::npos) {
    // The site's pages land in a folder of their own, one level below the page, hence the "../". A
    // cover without this <main> line is left as it is.
    index.insert(at + main.size(),
                 "<p class=\"viewer\"><a href=\"../index.html\">Read this issue in the viewer</a></p>\n");
  }
}

// Files the export writes itself, which no page file may stand in for.
bool IsIssueFile(const fs::path& relative) {
  // The first component decides for the site, so "site/a/b.html" matches as well as "site". The
  // path must not be empty, as its first component is read unchecked.
  const std::string first = relative.begin()->string();
  return relative == format::kDataFileName || relative == format::kModuleFileName ||
         relative == kIssueJsonName || first == kSiteFolder;
}

[[noreturn]] void FailPageFile(const fs::path& file, const std::string& what) {
  throw ToolFailure{codec::Escaped(file.string()) + ": " + what +
                    "; the page needs it: rebuild the page ('cmake --build --preset web') or name "
                    "another folder with --viewer-files"};
}

void RequirePageFile(const fs::path& file) {
  std::error_code error;
  // symlink_status does not follow links, so a link is refused even when it points to a regular
  // file. A status that cannot be read counts as missing.
  const fs::file_status status = fs::symlink_status(file, error);
  if (!fs::exists(status)) {
    FailPageFile(file, "missing");
  }
  if (fs::is_symlink(status)) {
    FailPageFile(file, "a symbolic link, not a regular file");
  }
  if (!fs::is_regular_file(status)) {
    FailPageFile(file, "not a regular file");
  }
}

std::vector<fs::path> ListedFiles(const fs::path& viewerFiles, const fs::path& list) {
  std::vector<fs::path> files;
  for (const auto& [number, line] : SplitTextFile(ReadFileText(list))) {
    if (line.empty() || line.front() == '#') {
      continue;
    }
    // Normalizing comes before the checks, so that a climb shows in the first component:
    // "a/../../b" becomes "../b". Likewise "a/.." becomes ".", which names the folder itself.
    const fs::path relative = fs::path(line).lexically_normal();
    const std::string where = codec::Escaped(list.string()) + ":" + std::to_string(number) + ": ";
    if (relative.is_absolute() || relative.empty() || *relative.begin() == ".." || relative == ".") {
      throw ToolFailure{where + codec::Escaped(line) + " is not a path inside the page's folder"};
    }
    if (IsIssueFile(relative)) {
      throw ToolFailure{where + codec::Escaped(line) + " is the issue's own file, which the export writes"};
    }
    RequirePageFile(viewerFiles / relative);
    files.push_back(relative);
  }
  for (const std::string_view core : kPageCore) {
    // The listed paths are normalized by now, so "./index.html" in the list counts as index.html.
    if (std::find(files.begin(), files.end(), fs::path(core)) == files.end()) {
      throw ToolFailure{
          codec::Escaped(list.string()) + " does not list " + std::string{core} +
          ", without which the page cannot run: rebuild the page ('cmake --build --preset web')"};
    }
  }
  return files;
}

std::vector<fs::path> TreeFiles(const fs::path& viewerFiles) {
  std::vector<fs::path> files;
  std::error_code error;
  // On a failure the iterator becomes the end iterator, so only `error`, tested after the loop,
  // tells a broken walk from a finished one.
  for (auto it = fs::recursive_directory_iterator(viewerFiles, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path relative = it->path().lexically_relative(viewerFiles);
    if (IsIssueFile(relative)) {
      if (it->is_directory()) {
        // A folder matched here is not entered, so what it holds is left out with it.
        it.disable_recursion_pending();
      }
      continue;
    }
    // is_directory follows links, so a link to a folder would pass as one and be dropped silently.
    // The second test sends it on to RequirePageFile, which refuses it.
    if (it->is_directory() && !it->is_symlink()) {
      continue;
    }
    if (relative != kSingleFileTemplate) {
      RequirePageFile(it->path());
      files.push_back(relative);
    }
  }
  if (error) {
    throw ToolFailure{codec::Escaped(viewerFiles.string()) +
                      ": cannot list the page's files: " + error.message()};
  }
  return files;
}

// The installed page, where the package puts it relative to the tool.
std::optional<fs::path> InstalledViewerFiles() {
  std::error_code error;
  // On Linux this link names the running program, so the lookup depends neither on the current
  // folder nor on how the tool was called.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    return std::nullopt;
  }
  const fs::path installed = (self.parent_path() / DOVREL_VIEWER_FILES_FROM_BINARY).lexically_normal();
  if (!fs::is_directory(installed, error)) {
    return std::nullopt;
  }
  return installed;
}

}  // namespace

// The environment variable comes first, then the installed page, then the path set at build time.
// An empty variable counts as unset. A folder given by the variable is not checked here;
// ViewerFileList does that when it is used.
fs::path DefaultViewerFiles() {
  if (const char* given = std::getenv("DOVREL_VIEWER_FILES"); given != nullptr && *given != '\0') {
    return given;
  }
  if (std::optional<fs::path> installed = InstalledViewerFiles()) {
    return *installed;
  }
  return DOVREL_VIEWER_FILES;
}

std::optional<fs::path> ModuleBeside(const fs::path& dataFile) {
  // A bare "four.dat" has no parent path, so "." is searched for "four.s3m", and the return below
  // gives back the name alone, without a "./" the user never typed.
  const fs::path folder = dataFile.has_parent_path() ? dataFile.parent_path() : fs::path{"."};
  const std::optional<codec::NameAnyCase> found =
      codec::FindNameAnyCase(folder, dataFile.stem().string() + std::string{kModuleSuffix});
  if (!found) {
    return std::nullopt;
  }
  return dataFile.has_parent_path() ? found->path : found->path.filename();
}

// A module the user gives wins, and the data file's folder is then not searched. Finding none is a
// warning, not a failure, since the page also runs without music.
ModuleChoice ChooseModule(const std::optional<fs::path>& given, const fs::path& dataFile) {
  ModuleChoice choice{given ? given : ModuleBeside(dataFile), {}};
  if (choice.module) {
    RequireRegularFile(*choice.module);
  } else {
    choice.warning = "no module " + dataFile.stem().string() + std::string{kModuleSuffix} +
                     " beside it: the page plays no music (give --module FILE for one)";
  }
  return choice;
}

std::vector<fs::path> ViewerFileList(const fs::path& viewerFiles) {
  std::error_code error;
  for (const std::string_view core : kPageCore) {
    // Links are not followed, so even a dangling link counts as present here. It then gets the
    // more exact refusal from RequirePageFile.
    if (!fs::exists(fs::symlink_status(viewerFiles / core, error))) {
      throw ToolFailure{
          codec::Escaped(viewerFiles.string()) +
          " holds no built page (dovrel-program.wasm, index.html): build it with "
          "'cmake --preset web && cmake --build --preset web', or name its folder with --viewer-files"};
    }
  }
  const fs::path list = viewerFiles / kViewerFilesList;
  // A list takes precedence over the walk: files in the folder that it does not name are not
  // copied.
  if (fs::exists(fs::symlink_status(list, error))) {
    return ListedFiles(viewerFiles, list);
  }
  return TreeFiles(viewerFiles);
}

// `site` is taken by value because LinkBack edits its cover page; the caller's copy stays as it
// was.
void WriteViewerFolder(const fs::path& folder, const fs::path& viewerFiles, const ViewerIssue& issue,
                       SiteFiles site) {
  const std::vector<fs::path> pageFiles = ViewerFileList(viewerFiles);
  MakeFolder(folder);
  for (const fs::path& file : pageFiles) {
    // The list holds files only, so each file's own folder is made on the way.
    MakeFolder((folder / file).parent_path());
    WriteFileBytes(folder / file, ReadFileBytes(viewerFiles / file));
  }
  WriteFileBytes(folder / format::kDataFileName, ReadFileBytes(issue.dataFile));
  if (issue.module) {
    WriteFileBytes(folder / format::kModuleFileName, ReadFileBytes(*issue.module));
  }
  // The flag follows the same optional as the copy above, so issue.json names a module only when
  // this call wrote one.
  WriteFileText(folder / kIssueJsonName, IssueJson(issue.title, issue.language, issue.module.has_value()));
  LinkBack(site);
  for (const auto& [name, bytes] : site) {
    const fs::path file = folder / kSiteFolder / name;
    MakeFolder(file.parent_path());
    WriteFileText(file, bytes);
  }
  WriteOfflineList(folder);
}

}  // namespace dovrel::tool
