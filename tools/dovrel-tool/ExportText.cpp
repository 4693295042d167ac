/*
 * Writes the whole issue as one plain-text string, in the sequence ReadingOrder gives. Each item
 * gets a "# " heading, and a "## " heading for each page if it has several. TextLines collects the
 * output and keeps the spacing around headings, while PageLines turns gaps between rows on the
 * screen into empty lines.
 */
#include "ExportText.h"

#include <vector>

#include "format/Gallery.h"
#include "format/ScreenLayout.h"

namespace dovrel::tool {
namespace {

class TextLines {
 public:
  // Stripping the spaces turns a blank line into an empty one, which is what Blank tests for.
  void Line(std::string line) {
    while (!line.empty() && line.back() == ' ') {
      line.pop_back();
    }
    lines_.push_back(std::move(line));
  }
  // One empty line, never two in a row, none at the start.
  void Blank() {
    if (!lines_.empty() && !lines_.back().empty()) {
      lines_.emplace_back();
    }
  }
  void Heading(const std::string& text) {
    Blank();
    Line(text);
    Blank();
  }
  // Drops empty lines at the end, so the text closes with a single newline; with no lines it is an
  // empty string.
  [[nodiscard]] std::string Joined() const {
    std::string text;
    for (const std::string& line : lines_) {
      text += line;
      text += '\n';
    }
    while (text.size() >= 2 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n') {
      text.pop_back();
    }
    return text;
  }

 private:
  std::vector<std::string> lines_;
};

// The lines of one screen page; rows the screen leaves empty between two
// lines become empty lines.
void PageLines(const ExportedIssue& issue, const ScreenPage& page, int pitch, TextLines& out) {
  // Empty rows are held back until a line with text follows, so those at the foot of a page
  // vanish. With a pitch of 16, a step from row 100 to 148 gives 48 / 16 - 1 = 2 empty lines.
  const ScreenLine* previous = nullptr;
  size_t pendingBlanks = 0;
  for (const ScreenLine& line : page.lines) {
    if (previous != nullptr && line.y - previous->y > pitch) {
      pendingBlanks += static_cast<size_t>((line.y - previous->y) / pitch - 1);
    }
    previous = &line;
    std::string text = ShownUtf8(WithoutEscapes(line.text));
    while (!text.empty() && text.back() == ' ') {
      text.pop_back();
    }
    // Added before the test for an empty line, so a link without visible text still gets its line.
    if (line.link) {
      text += "  [gallery " + std::to_string(line.gallery) +
              (issue.HasGallery(line.gallery) ? "]" : ", not in the file]");
    }
    if (text.empty()) {
      ++pendingBlanks;  // an empty gallery line
      continue;
    }
    // Line and not Blank, which would fold several empty rows into one.
    for (; pendingBlanks > 0; --pendingBlanks) {
      out.Line({});
    }
    out.Line(std::move(text));
  }
}

void Pages(const ExportedIssue& issue, const std::vector<ScreenPage>& pages, int pitch, TextLines& out) {
  for (size_t p = 0; p < pages.size(); ++p) {
    if (pages.size() > 1) {
      out.Heading("## Page " + std::to_string(p + 1) + " of " + std::to_string(pages.size()));
    }
    PageLines(issue, pages[p], pitch, out);
  }
}

}  // namespace

std::string TextHeading(const IssueText& text) {
  return text.number == 1 ? "Linked text (menu item 1)"
                          : "Contents (menu item " + std::to_string(text.number) + ")";
}

// The menu is the last referrer added, so it is at the front only when no text links the gallery;
// a menu gallery that a text also links gets the bare number.
std::string GalleryHeading(const IssueGallery& gallery) {
  std::string heading = "Gallery " + std::to_string(gallery.number);
  if (gallery.referrers.empty()) {
    heading += " (not linked)";
  } else if (gallery.referrers.front().kind == Referrer::Kind::kMenu) {
    heading += " (menu item 4)";
  }
  return heading;
}

std::string IssuePlainText(const ExportedIssue& issue) {
  TextLines out;
  for (const ReadingItem& item : ReadingOrder(issue)) {
    if (item.kind == ReadingItem::Kind::kText) {
      // Texts 2 and 3 are contents[0] and contents[1].
      const IssueText& text =
          item.number == 1 ? issue.linked : issue.contents[static_cast<size_t>(item.number - 2)];
      out.Heading("# " + TextHeading(text));
      // The pitch must match the item's kind, because PageLines divides row distances by it.
      Pages(issue, text.pages, format::kTextLinePitch, out);
    } else {
      const IssueGallery& gallery = issue.galleries[static_cast<size_t>(item.number - 1)];
      out.Heading("# " + GalleryHeading(gallery));
      Pages(issue, gallery.pages, format::kGalleryLinePitch, out);
    }
  }
  return out.Joined();
}

}  // namespace dovrel::tool
