#pragma once
// The whole issue as UTF-8 plain text, in reading order (ReadingOrder):
// a "# " heading for each text and gallery, a "## " heading for each page,
// the lines each page shows (ink escapes removed, trailing blanks dropped,
// a blank line where the screen leaves a row empty), and after each line
// that opens a gallery the gallery it opens, as "  [gallery N]".

#include <string>

#include "ExportIssue.h"

namespace dovrel::tool {

std::string IssuePlainText(const ExportedIssue& issue);

// The heading of a text's or gallery's section, e.g. "Linked text (menu item 1)".
std::string TextHeading(const IssueText& text);
std::string GalleryHeading(const IssueGallery& gallery);

}  // namespace dovrel::tool
