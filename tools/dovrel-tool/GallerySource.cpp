/*
 * Converts one gallery between its source text and pages of CP866 lines. ReadGalleryText walks the
 * text once: a "===" line opens a page, and the lines after it are unescaped, converted and added
 * to the newest page. A second loop then applies the limits that can be judged once a page is
 * complete. Bad input is reported and replaced or cut, so reading goes on to the last line. pages,
 * headerLines and lineNumbers grow and shrink together, because one index serves all three.
 * WriteGalleryText produces text in the same form.
 */
#include "GallerySource.h"

#include <algorithm>

#include "TextLines.h"
#include "format/Gallery.h"

namespace dovrel::tool {
namespace {

// "=== page 3 lines = 20" → 20; nullopt when no count is given; sets `bad`
// when "lines" is there but not followed by "= N".
std::optional<unsigned> HeaderLineCount(std::string_view header, bool& bad) {
  // The page number in the header is not looked at; pages are numbered by their order in the file.
  const size_t at = header.find("lines");
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view rest = Trim(header.substr(at + 5));
  if (!rest.starts_with('=')) {
    bad = true;
    return std::nullopt;
  }
  // The limit of 255 lets the caller store the count in a uint8_t without loss.
  const std::optional<unsigned> count = ParseNumber(Trim(rest.substr(1)), 255);
  if (!count) {
    bad = true;
  }
  return count;
}

// Pops both vectors together, so numbers[i] stays the source line of page.lines[i].
void DropTrailingBlanks(authoring::GalleryPage& page, std::vector<int>& numbers) {
  while (!page.lines.empty() && page.lines.back().empty()) {
    page.lines.pop_back();
    numbers.pop_back();
  }
}

}  // namespace

GallerySource ReadGalleryText(std::string_view text, const std::string& file, int gallery, Report& report) {
  GallerySource source;
  std::vector<authoring::GalleryPage>& pages = source.gallery.pages;
  for (const TextFileLine& line : SplitTextFile(text)) {
    const SourcePosition at{file, line.number};
    const std::string_view utf8 = line.utf8;
    if (utf8.starts_with("===")) {
      // Blank lines belong to a page's end once the next header is seen; the last page has no next
      // header and is trimmed in the loop after this one.
      if (!pages.empty()) {
        DropTrailingBlanks(pages.back(), source.lineNumbers.back());
      }
      authoring::GalleryPage page;
      bool bad = false;
      if (const std::optional<unsigned> count = HeaderLineCount(utf8.substr(3), bad)) {
        page.lineCount = static_cast<uint8_t>(*count);
      }
      if (bad) {
        report.ErrorAt(at, Place::Gallery(gallery, static_cast<int>(pages.size()) + 1),
                       "expected 'lines = N' (N from 0 to 255) in the page line");
      }
      pages.push_back(std::move(page));
      source.headerLines.push_back(line.number);
      source.lineNumbers.emplace_back();
      // The test is for equality, so a file with 35 pages gets this error once, at the first page
      // too many. The extra pages are still read and checked, then cut off at the end.
      if (pages.size() == format::kGalleryPages + 1) {
        report.ErrorAt(at, Place::Gallery(gallery), "a 31st page: a gallery holds at most 30 pages");
      }
      continue;
    }
    // Comments exist only before the first page; after it a line starting with "#" is page
    // content.
    if (pages.empty()) {
      if (!Trim(utf8).empty() && !Trim(utf8).starts_with('#')) {
        report.ErrorAt(at, Place::Gallery(gallery),
                       "text before the first '=== page' line (only comments may stand there)");
      }
      continue;
    }
    authoring::GalleryPage& page = pages.back();
    const int pageNumber = static_cast<int>(pages.size());
    std::string_view content = utf8;
    // Takes off one backslash, undoing the writer's escape: "\===" gives "===" and "\\x" gives
    // "\x".
    if (content.starts_with('\\')) {
      content.remove_prefix(1);
    }
    const Place place = Place::Gallery(gallery, pageNumber, static_cast<int>(page.lines.size()) + 1);
    std::optional<std::string> cp866 = ContentFromLine(content, at, place, report);
    // A line that could not be converted still takes a place as an empty line, so the lines after
    // it keep their numbers.
    if (!cp866) {
      cp866.emplace();
    }
    if (cp866->size() > format::kGalleryLineLength) {
      report.ErrorAt(
          at, place,
          "line of " + std::to_string(cp866->size()) + " characters; a gallery line holds at most 85");
      cp866->resize(format::kGalleryLineLength);
    }
    page.lines.push_back(std::move(*cp866));
    source.lineNumbers.back().push_back(line.number);
  }
  for (size_t p = 0; p < pages.size(); ++p) {
    authoring::GalleryPage& page = pages[p];
    std::vector<int>& numbers = source.lineNumbers[p];
    DropTrailingBlanks(page, numbers);
    // This check waits until trailing blanks are gone, so 16 lines followed by blank ones pass.
    // The error points at the first line too many: with 16 allowed, numbers[16] is the 17th line.
    if (page.lines.size() > format::kGalleryLinesPerPage) {
      report.ErrorAt({file, numbers[format::kGalleryLinesPerPage]},
                     Place::Gallery(gallery, static_cast<int>(p) + 1),
                     "page of " + std::to_string(page.lines.size()) + " lines; a page holds at most 16");
      page.lines.resize(format::kGalleryLinesPerPage);
      numbers.resize(format::kGalleryLinesPerPage);
    }
  }
  if (pages.size() > format::kGalleryPages) {
    pages.resize(format::kGalleryPages);
    source.headerLines.resize(format::kGalleryPages);
    source.lineNumbers.resize(format::kGalleryPages);
  }
  if (pages.empty()) {
    report.ErrorAt({file, 0}, Place::Gallery(gallery),
                   "no '=== page' line: a gallery needs at least one page");
  }
  return source;
}

std::string WriteGalleryText(const authoring::Gallery& gallery, int number) {
  std::string text = "# Gallery " + std::to_string(number);
  if (number == 12) {
    text += ", opened by main menu item 4";
  }
  text += ". Pages of up to 16 lines; format: docs/issue-format.md\n";
  for (size_t p = 0; p < gallery.pages.size(); ++p) {
    const authoring::GalleryPage& page = gallery.pages[p];
    size_t written = page.lines.size();
    // Counts down to the last line with content; blank lines between others are still written.
    while (written > 0 && page.lines[written - 1].empty()) {
      --written;  // the reader drops them; the count below keeps them
    }
    text += "=== page " + std::to_string(p + 1);
    const unsigned stored = page.lineCount ? *page.lineCount : static_cast<unsigned>(page.lines.size());
    // A page of 10 lines whose last 2 are empty, with no stored count, has written = 8 and stored
    // = 10, so its header gets "lines = 10". When the two agree the header stays plain and the
    // reader leaves lineCount unset.
    if (stored != written) {
      text += " lines = " + std::to_string(stored);
    }
    text += "\n";
    for (size_t i = 0; i < written; ++i) {
      std::string utf8 = ContentLine(page.lines[i]);
      // Without the extra backslash the reader would take "===" for a new page, or strip a
      // backslash that belongs to the content.
      if (utf8.starts_with("===") || utf8.starts_with('\\')) {
        utf8.insert(utf8.begin(), '\\');
      }
      text += utf8 + "\n";
    }
  }
  return text;
}

}  // namespace dovrel::tool
