#pragma once
// The source text file of a gallery (docs/issue-format.md):
//   "=== page" starts each page ("=== page lines = N" stores a line count
//   other than the lines written); every line after it up to the next
//   "=== page" is one line of the page, verbatim; blank lines at a page's
//   end are not counted; a line that begins with "===" or "\" gets one more
//   "\" in front. Lines before the first page may be comments ("#").

#include <string>
#include <string_view>
#include <vector>

#include "Diagnostics.h"
#include "authoring/IssueContent.h"

namespace dovrel::tool {

struct GallerySource {
  authoring::Gallery gallery;                 // implode options are the manifest's, left default here
  std::vector<int> headerLines;               // source line of each page's "=== page"
  std::vector<std::vector<int>> lineNumbers;  // source line of each line of each page
};

// Reads the file's text; problems go into the report at their lines.
GallerySource ReadGalleryText(std::string_view text, const std::string& file, int gallery, Report& report);
std::string WriteGalleryText(const authoring::Gallery& gallery, int number);

}  // namespace dovrel::tool
