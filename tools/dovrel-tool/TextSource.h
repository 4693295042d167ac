#pragma once
// The source text file of a text entry (docs/issue-format.md), one marker
// a line:
//   "* TEXT"     a new paragraph, TEXT its first line (slot 0); "*[N] TEXT"
//                also sets link word 0
//   "~ TEXT"     slot 1, the hidden second line
//   "[N] TEXT"   the next line slot (2..11), link word slot - 1 = N
//   "=== page"   the next paragraph starts a new page
//   "# ..."      a comment; blank lines are ignored

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "Diagnostics.h"
#include "authoring/IssueContent.h"
#include "format/TextBlock.h"

namespace dovrel::tool {

struct TextSource {
  authoring::TextEntry entry;  // implode options are the manifest's
  std::vector<std::array<int, format::kLineSlots>>
      lineNumbers;  // source line of each slot of each paragraph, 0 if none
};

// The number of pages the viewer finds in the entry.
int PageCount(const authoring::TextEntry& entry);

TextSource ReadTextEntryText(std::string_view text, const std::string& file, int entry, Report& report);
std::string WriteTextEntryText(const authoring::TextEntry& entry, int number);

}  // namespace dovrel::tool
