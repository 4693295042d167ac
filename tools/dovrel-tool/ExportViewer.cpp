#include "ExportViewer.h"

#include <cstdlib>
#include <system_error>

#include "Cli.h"
#include "ExportOffline.h"
#include "FileIo.h"
#include "format/FileNames.h"

namespace dovrel::tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSiteFolder = "site";

// The site's cover page points back to the page.
void LinkBack(SiteFiles& site) {
  std::string& index = site["index.html"];
  const std::string main = "<main>\n";
  const size_t at = index.find(main);
  if (at != std::string::npos) {
    index.insert(at + main.size(),
                 "<p class=\"viewer\"><a href=\"../index.html\">Read this issue in the viewer</a></p>\n");
  }
}

void CopyTree(const fs::path& from, const fs::path& to) {
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
    const fs::path target = to / fs::relative(entry.path(), from);
    if (entry.is_directory()) {
      MakeFolder(target);
    } else if (entry.is_regular_file()) {
      MakeFolder(target.parent_path());
      WriteFileBytes(target, ReadFileBytes(entry.path()));
    }
  }
}

}  // namespace

fs::path DefaultViewerFiles() {
  if (const char* given = std::getenv("DOVREL_VIEWER_FILES"); given != nullptr && *given != '\0') {
    return given;
  }
  return DOVREL_VIEWER_FILES;
}

void WriteViewerFolder(const fs::path& folder, const fs::path& viewerFiles, const fs::path& dataFile,
                       SiteFiles site) {
  std::error_code error;
  if (!fs::is_regular_file(viewerFiles / "dovrel-program.wasm", error) ||
      !fs::is_regular_file(viewerFiles / "index.html", error)) {
    throw ToolFailure{
        viewerFiles.string() +
        " holds no built page (dovrel-program.wasm, index.html): build it with "
        "'cmake --preset web && cmake --build --preset web', or name its folder with --viewer-files"};
  }
  MakeFolder(folder);
  CopyTree(viewerFiles, folder);
  WriteFileBytes(folder / format::kDataFileName, ReadFileBytes(dataFile));
  const fs::path module = dataFile.parent_path() / format::kModuleFileName;
  if (fs::is_regular_file(module, error)) {
    WriteFileBytes(folder / format::kModuleFileName, ReadFileBytes(module));
  }
  LinkBack(site);
  for (const auto& [name, bytes] : site) {
    const fs::path file = folder / kSiteFolder / name;
    MakeFolder(file.parent_path());
    WriteFileText(file, bytes);
  }
  WriteOfflineList(folder);
}

}  // namespace dovrel::tool
