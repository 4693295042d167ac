#pragma once
// `export --viewer`: a folder any static web server serves, in which the
// magazine runs in the page (the browser build of the viewer):
//
//   index.html, dovrel.js, dovrel.css    the page
//   dovrel-program.js, .wasm             the program
//   chiptune3/                           the player (libopenmpt in an AudioWorklet)
//   dovrel4.dat, dovrel4.s3m             the issue, and its module if one lies beside it
//   site/                                the static web site, linked both ways

#include <filesystem>
#include <string>

#include "ExportHtml.h"

namespace dovrel::tool {

// Where the page's files are when --viewer-files does not say: the
// DOVREL_VIEWER_FILES variable, else the source tree's browser build.
std::filesystem::path DefaultViewerFiles();

// Writes the page, the program and the player from `viewerFiles`, the data
// file and its module into `folder`, and `site` into folder/site with a link
// back to the page. Throws ToolFailure naming what is missing.
void WriteViewerFolder(const std::filesystem::path& folder, const std::filesystem::path& viewerFiles,
                       const std::filesystem::path& dataFile, SiteFiles site);

}  // namespace dovrel::tool
