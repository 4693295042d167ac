/*
 * Turns the marker lines of a text entry's source file into paragraphs of code page 866 lines with
 * link words, and writes such paragraphs back in the same form. Reading is one pass: a marker
 * starts a paragraph or picks a line slot of the last one, and state kept between lines (the next
 * free slot, a pending page break, the page count) decides where a line lands. A faulty line is
 * reported and reading goes on, so one run can show several problems. Slots are told apart by
 * order alone, so the writer must also put out empty ones that lie before a used one.
 */
#include "TextSource.h"

#include <algorithm>

#include "TextLines.h"

namespace dovrel::tool {
namespace {

// Indexed by the entry's number, so the first element only fills index 0; WriteTextEntryText looks
// up 1 to 3 alone.
constexpr const char* kEntryNames[] = {"", "the linked text, opened by main menu item 1",
                                       "the section list of main menu item 2",
                                       "the section list of main menu item 3"};

// "[12] rest" → 12 and the offset of "rest"'s marker space; nullopt if the
// brackets do not hold a number 0..65535 (an empty pair is 0).
std::optional<std::pair<unsigned, size_t>> LinkMarker(std::string_view line, bool& bad) {
  // A line without a bracket is no error: nullopt with `bad` untouched lets the caller try another
  // reading. `bad` is set here but not cleared, so the caller must start it at false.
  if (!line.starts_with('[')) {
    return std::nullopt;
  }
  const size_t close = line.find(']');
  if (close == std::string_view::npos) {
    bad = true;
    return std::nullopt;
  }
  // For "[12] rest" `close` is 3, so the two characters between the brackets are taken and the
  // offset returned is 4, that of the space.
  const std::string_view number = Trim(line.substr(1, close - 1));
  if (number.empty()) {
    return std::pair{0U, close + 1};
  }
  const std::optional<unsigned> value = ParseNumber(number, 65535);
  if (!value) {
    bad = true;
    return std::nullopt;
  }
  return std::pair{*value, close + 1};
}

// The content after a marker: one space, then the rest; nothing after the
// marker is an empty line. Sets `bad` when the marker is followed by
// something other than a space.
std::string_view AfterMarker(std::string_view line, size_t markerEnd, bool& bad) {
  std::string_view rest = line.substr(markerEnd);
  if (rest.empty()) {
    return rest;
  }
  if (rest.front() != ' ') {
    bad = true;
    return rest;
  }
  return rest.substr(1);
}

// A paragraph is one block after the page header; more blocks than this cannot fit
// the viewer's store (65535 KB), whatever the rest of the issue.
constexpr size_t kMaxParagraphs = (size_t{65535} * 1024 - format::kPageHeaderSize) / format::kTextBlockSize;

}  // namespace

// The first paragraph's newPage flag does not count, as page 1 is there without it: flags on the
// first and third of three paragraphs give 2 pages. An entry with no paragraphs counts as 1 page.
int PageCount(const authoring::TextEntry& entry) {
  int pages = 1;
  for (size_t b = 1; b < entry.paragraphs.size(); ++b) {
    pages += entry.paragraphs[b].newPage ? 1 : 0;
  }
  return pages;
}

TextSource ReadTextEntryText(std::string_view text, const std::string& file, int entry, Report& report) {
  TextSource source;
  std::vector<authoring::Paragraph>& paragraphs = source.entry.paragraphs;
  bool pageBreak = false;
  int pageBreakLine = 0;
  int nextSlot = 0;  // the slot the next "[N]" line fills
  int pages = 1;     // counted as paragraphs come, so each line costs the same
  for (const TextFileLine& line : SplitTextFile(text)) {
    const SourcePosition at{file, line.number};
    const std::string_view utf8 = line.utf8;
    // A blank line does not end a paragraph: a "[N]" line after it still belongs to the last "*"
    // line.
    if (Trim(utf8).empty() || utf8.starts_with('#')) {
      continue;
    }
    const int block = static_cast<int>(paragraphs.size());
    const int page = pages;
    // A break is held until the next paragraph comes, since newPage is a flag of the paragraph.
    // One before the first paragraph has no effect, so the "=== page 1" that WriteTextEntryText
    // puts at the top reads back as nothing. The text after "===" is not looked at.
    if (utf8.starts_with("===")) {
      if (pageBreak) {
        report.ErrorAt(at, Place::Text(entry, page + 1),
                       "two page breaks with no paragraph between them: a page needs a paragraph");
      }
      if (!paragraphs.empty()) {
        pageBreak = true;
        pageBreakLine = line.number;
      }
      continue;
    }
    bool bad = false;
    if (utf8.starts_with('*')) {
      authoring::Paragraph paragraph;
      size_t markerEnd = 1;
      // The marker is searched from the character after '*', so its offset is added to the 1
      // already there: "*[12] A" gives 1 + 4 = 5, the index of the space.
      if (const auto link = LinkMarker(utf8.substr(1), bad)) {
        paragraph.links[0] = static_cast<uint16_t>(link->first);
        markerEnd += link->second;
      }
      const std::string_view content = bad ? std::string_view{} : AfterMarker(utf8, markerEnd, bad);
      const Place place = Place::Text(entry, page + (pageBreak && block > 0 ? 1 : 0), block + 1, 0);
      if (bad) {
        report.ErrorAt(at, place, "expected '* TEXT' or '*[N] TEXT' with N a number from 0 to 65535");
        continue;
      }
      std::optional<std::string> cp866 = ContentFromLine(content, at, place, report);
      // A blank stands in for the empty line, so the stored paragraph does not read as the end of
      // the text.
      if (cp866 && cp866->empty()) {
        report.ErrorAt(at, place,
                       "a paragraph's first line cannot be empty (an empty first line ends the text)");
        *cp866 = " ";
      }
      if (cp866 && cp866->size() > format::kTextLineLength) {
        report.ErrorAt(
            at, place,
            "line of " + std::to_string(cp866->size()) + " characters; a text line holds at most 80");
        cp866->resize(format::kTextLineLength);
      }
      // A line that could not be converted still makes a paragraph; otherwise the lines after it
      // would fall into the paragraph before, and later messages would name the wrong one.
      paragraph.lines.push_back(cp866.value_or(std::string{" "}));
      paragraph.newPage = pageBreak && block > 0;
      pages += paragraph.newPage ? 1 : 0;
      pageBreak = false;
      if (paragraphs.size() >= kMaxParagraphs) {
        report.ErrorAt(at, place,
                       "the entry can no longer fit the viewer's store (at most " +
                           std::to_string(kMaxParagraphs) + " paragraphs); the rest of the file is not read");
        break;
      }
      paragraphs.push_back(std::move(paragraph));
      source.lineNumbers.push_back({});
      source.lineNumbers.back()[0] = line.number;
      // Slot 1 is left to '~', so numbered lines start at slot 2 whether or not a hidden line
      // comes.
      nextSlot = 2;
      continue;
    }
    int slot = -1;
    size_t markerEnd = 0;
    uint16_t link = 0;
    if (utf8.starts_with('~')) {
      slot = 1;
      markerEnd = 1;
    } else if (const auto marker = LinkMarker(utf8, bad)) {
      slot = nextSlot;
      markerEnd = marker->second;
      link = static_cast<uint16_t>(marker->first);
    }
    const std::string_view content =
        slot >= 0 && !bad ? AfterMarker(utf8, markerEnd, bad) : std::string_view{};
    const Place here = Place::Text(entry, page, block);
    if (slot < 0 || bad) {
      report.ErrorAt(
          at, here,
          bad ? "expected '[N] TEXT' or '~ TEXT', with N a gallery number from 0 to 65535"
              : "a line must start with '* ', '~ ', '[N] ', '===' or '#' (see docs/issue-format.md)");
      continue;
    }
    if (paragraphs.empty()) {
      report.ErrorAt(at, here, "a line before the first paragraph: start a paragraph with '* TEXT'");
      continue;
    }
    authoring::Paragraph& paragraph = paragraphs.back();
    std::array<int, format::kLineSlots>& numbers = source.lineNumbers.back();
    const Place place = Place::Text(entry, page, block, slot);
    // A line number of 0 means the slot is not filled yet; nextSlot above 2 means a "[N]" line has
    // already come.
    if (slot == 1 && (numbers[1] != 0 || nextSlot > 2)) {
      report.ErrorAt(at, place, "the hidden line '~' comes once, right after the paragraph's first line");
      continue;
    }
    if (slot >= static_cast<int>(format::kLineSlots)) {
      report.ErrorAt(at, here, "an 11th line after the first: a paragraph holds at most 12 lines in all");
      continue;
    }
    std::optional<std::string> cp866 = ContentFromLine(content, at, place, report);
    if (cp866 && cp866->size() > format::kTextLineLength) {
      report.ErrorAt(
          at, place,
          "line of " + std::to_string(cp866->size()) + " characters; a text line holds at most 80");
      cp866->resize(format::kTextLineLength);
    }
    // Slots passed over become empty lines: "[5] B" right after "* A" goes to slot 2 and leaves
    // slot 1 empty.
    if (paragraph.lines.size() <= static_cast<size_t>(slot)) {
      paragraph.lines.resize(static_cast<size_t>(slot) + 1);
    }
    paragraph.lines[static_cast<size_t>(slot)] = cp866.value_or(std::string{});
    numbers[static_cast<size_t>(slot)] = line.number;
    // Link words lie one place below their slots, as the hidden line has none: slot 2 uses
    // links[1], slot 11 links[10], and links[0] is the first line's. nextSlot moves only for a
    // stored line, so a refused one leaves no gap.
    if (slot >= 2) {
      paragraph.links[static_cast<size_t>(slot - 1)] = link;
      ++nextSlot;
    }
  }
  if (pageBreak) {
    report.ErrorAt({file, pageBreakLine}, Place::Text(entry),
                   "a page break after the last paragraph: a page needs a paragraph");
  }
  int page = 1;
  for (size_t b = 1; b < paragraphs.size(); ++b) {
    // `page` goes up only at a flagged paragraph and is tested for equality, so the message comes
    // once, at the paragraph that opens the fifth page.
    if (paragraphs[b].newPage && ++page == format::kMaxTextPages + 1) {
      report.ErrorAt({file, source.lineNumbers[b][0]}, Place::Text(entry, page),
                     "a 5th page: a text entry holds at most 4 pages");
    }
  }
  return source;
}

std::string WriteTextEntryText(const authoring::TextEntry& entry, int number) {
  std::string text = "# Text " + std::to_string(number);
  if (number >= 1 && number <= 3) {
    text += std::string{": "} + kEntryNames[number];
  }
  text +=
      ".\n# '* ' a paragraph's first line, '~ ' its hidden line, '[N] ' a line with link N.\n"
      "# Format: docs/issue-format.md\n"
      "=== page 1\n";
  int page = 1;
  for (size_t b = 0; b < entry.paragraphs.size(); ++b) {
    const authoring::Paragraph& paragraph = entry.paragraphs[b];
    if (b > 0) {
      text += paragraph.newPage ? "\n=== page " + std::to_string(++page) + "\n" : "\n";
    }
    // A paragraph may hold fewer lines than there are slots; one past the end reads as empty. The
    // empty string is static because a reference to it is returned.
    auto slot = [&paragraph](size_t s) -> const std::string& {
      static const std::string kEmpty;
      return s < paragraph.lines.size() ? paragraph.lines[s] : kEmpty;
    };
    // Empty content gives the bare marker with no space after it, which AfterMarker reads back as
    // an empty line.
    auto put = [&text](std::string marker, const std::string& content) {
      if (!content.empty()) {
        marker += " " + ContentLine(content);
      }
      text += marker + "\n";
    };
    put(paragraph.links[0] != 0 ? "*[" + std::to_string(paragraph.links[0]) + "]" : "*", slot(0));
    if (!slot(1).empty()) {
      put("~", slot(1));
    }
    // With text in slots 2 and 4 only, `last` becomes 4 and slot 3 goes out as "[0]", so slot 4
    // keeps its place on reading. Unused slots after `last` are left out, and a value of 1 means
    // there is no numbered line to write.
    size_t last = 1;
    for (size_t s = 2; s < format::kLineSlots; ++s) {
      if (!slot(s).empty() || paragraph.links[s - 1] != 0) {
        last = s;
      }
    }
    for (size_t s = 2; s <= last; ++s) {
      put("[" + std::to_string(paragraph.links[s - 1]) + "]", slot(s));
    }
  }
  return text;
}

}  // namespace dovrel::tool
