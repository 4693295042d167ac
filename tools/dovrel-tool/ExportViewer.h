#pragma once
// `export --viewer`: a folder any static web server serves, in which the
// magazine runs in the page (the browser build of the viewer):
//
//   index.html, dovrel.js, dovrel.css …  the page, as viewer-files.txt lists it
//   dovrel-program.js, .wasm, .wasm.gz   the program (the page fetches the gzipped wasm)
//   chiptune3/                           the player (libopenmpt in an AudioWorklet)
//   dovrel4.dat, dovrel4.s3m             the issue and its module, under the page's names
//   issue.json                           its title, language and whether it has a module
//   site/                                the static web site, linked both ways

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ExportHtml.h"

namespace dovrel::tool {

// The browser build's list of the files the page needs, one relative path a
// line, in the built page's folder.
inline constexpr std::string_view kViewerFilesList = "viewer-files.txt";

struct ViewerIssue {
  std::filesystem::path dataFile;
  std::optional<std::filesystem::path> module;  // exported as dovrel4.s3m
  std::string title;                            // UTF-8
  std::string language;                         // a BCP 47 tag
};

// Where the page's files are when --viewer-files does not say: the
// DOVREL_VIEWER_FILES variable, else the installed page beside an installed
// tool (share/dovrel/web), else the source tree's browser build.
std::filesystem::path DefaultViewerFiles();

// The module that goes with a data file: the file beside it named by its
// stem with ".s3m", in any case of letters (X.DAT plays X.S3M); nullopt
// when there is none.
std::optional<std::filesystem::path> ModuleBeside(const std::filesystem::path& dataFile);

// The module the page plays and, when there is none, the warning that says
// so (a reader would not know why the page is silent).
struct ModuleChoice {
  std::optional<std::filesystem::path> module;
  std::string warning;
};

// `given` (--module) when set, else ModuleBeside(dataFile); either must be
// a regular file, or ToolFailure names it.
ModuleChoice ChooseModule(const std::optional<std::filesystem::path>& given,
                          const std::filesystem::path& dataFile);

// The page's files, relative to viewerFiles: those viewer-files.txt lists,
// or, in a folder without the list, every file of the tree but the issue's
// own (dovrel4.dat, dovrel4.s3m, issue.json, site/) and the single file's
// template. Throws ToolFailure naming a file that is missing or not a
// regular file, as the page would not work without it.
std::vector<std::filesystem::path> ViewerFileList(const std::filesystem::path& viewerFiles);

// Writes the page's files from `viewerFiles`, the issue, issue.json, and
// `site` into folder/site with a link back to the page. Throws ToolFailure
// naming what is missing.
void WriteViewerFolder(const std::filesystem::path& folder, const std::filesystem::path& viewerFiles,
                       const ViewerIssue& issue, SiteFiles site);

}  // namespace dovrel::tool
