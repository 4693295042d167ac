// Galleries and text entries: their stored structure, where the viewer
// draws each line, which galleries their links and the menu open, and
// whether the font has a glyph for every character drawn.

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "Checks.h"
#include "codec/Cp866.h"
#include "format/Gallery.h"
#include "format/LittleEndian.h"
#include "format/ScreenLayout.h"
#include "format/TextBlock.h"

namespace dovrel::tool {
namespace {

// A line slot's characters as DrawText gets them: the length byte's count,
// read on past the slot if it says more (never past the entry).
std::string_view SlotText(std::span<const uint8_t> bytes, size_t at) {
  // A slot that starts beyond the entry reads as an empty line, so callers need no range test of
  // their own.
  if (at >= bytes.size()) {
    return {};
  }
  // With a length byte of 200 and 50 bytes left after it, the text is those 50. The result is a
  // view into the entry's bytes and must not outlive them.
  const size_t length = std::min<size_t>(bytes[at], bytes.size() - at - 1);
  return {reinterpret_cast<const char*>(bytes.data() + at + 1), length};
}

// A text entry as LoadTextEntry chains it.
struct LoadedText {
  // Kept as stored, even when it is 0 or above kMaxTextPages, so that CheckText can report it;
  // code that loops over pages must limit it first.
  unsigned pageCount = 0;
  std::array<uint32_t, format::kMaxTextPages> marks{};
  std::vector<size_t> blocks;  // offsets of the blocks read, the terminator included when found
  bool terminated = false;
  std::vector<size_t> pageStarts;  // indices into blocks; every matching mark adds one

  // Byte offset in the entry of a slot's length byte. The block argument is an index into blocks,
  // not an offset.
  [[nodiscard]] size_t Slot(size_t block, int slot) const {
    return blocks[block] + format::kLineSlotSize * static_cast<size_t>(slot);
  }
};

// Walks the blocks from the page header on and stops at the first whose first line is empty. An
// entry shorter than the header gives no blocks and no page starts, so callers that rely on a
// first page must test the size beforehand.
LoadedText LoadText(std::span<const uint8_t> bytes) {
  LoadedText text;
  if (bytes.size() < format::kPageHeaderSize) {
    return text;
  }
  text.pageCount = format::ReadU16(bytes, 0);
  for (size_t k = 0; k < format::kMaxTextPages; ++k) {
    text.marks[k] = format::ReadU32(bytes, 2 + 4 * k);
  }
  // Only whole blocks are taken: with an 18-byte header and 998-byte blocks, 2014 bytes hold two,
  // at 18 and 1016, and 2013 bytes only one.
  for (size_t at = format::kPageHeaderSize; at + format::kTextBlockSize <= bytes.size();
       at += format::kTextBlockSize) {
    const size_t index = text.blocks.size();
    // Added before the test for the terminator, so blocks includes it, and a page may even start
    // at it.
    text.blocks.push_back(at);
    if (index == 0) {
      text.pageStarts.push_back(0);
    } else {
      // A page break is found from the block before it: when that block's tag equals one of the
      // page marks, this block begins a page. A tag of 0 never matches, so marks left at 0 start
      // no page.
      const uint32_t previousTag = format::ReadU32(bytes, text.blocks[index - 1] + format::kNextOffset);
      // There is no early exit, so two equal marks add the same block twice, as in 0, 3, 3, and
      // the break count in CheckText then shows the duplicate.
      for (unsigned k = 0; k < std::min<unsigned>(text.pageCount, format::kMaxTextPages); ++k) {
        if (previousTag != 0 && previousTag == text.marks[k]) {
          text.pageStarts.push_back(index);
        }
      }
    }
    if (bytes[at] == 0) {
      text.terminated = true;
      break;
    }
  }
  return text;
}

// One line as placed on the screen: block is an index into LoadedText::blocks, and x and y are the
// top left pixel of its first character.
struct DrawnSlot {
  size_t block;
  int slot;
  int x;
  int y;
};

// DrawTextPage(p): the lines it draws, in order.
std::vector<DrawnSlot> LayOutPage(const LoadedText& text, std::span<const uint8_t> bytes, size_t page, int x,
                                  int top) {
  std::vector<DrawnSlot> drawn;
  if (page >= text.pageStarts.size()) {
    return drawn;
  }
  // The block where the next page starts, or the number of blocks for the last page.
  const size_t end = page + 1 < text.pageStarts.size() ? text.pageStarts[page + 1] : text.blocks.size();
  int y = top;
  for (size_t b = text.pageStarts[page]; b < text.blocks.size();) {
    if (bytes[text.Slot(b, 0)] == 0) {
      break;
    }
    drawn.push_back({b, 0, x, y});
    y += format::kTextLinePitch;
    // Slot 1 is passed over: after the heading in slot 0 the lines come from slot 2 on, and the
    // first empty one ends the paragraph.
    for (int s = 2; s < static_cast<int>(format::kLineSlots); ++s) {
      if (bytes[text.Slot(b, s)] == 0) {
        break;
      }
      // Only in the right column is a paragraph cut at the bottom row. At any other x its
      // remaining lines are still laid out below that row, and CheckDrawnLine judges them. A line
      // exactly on the bottom row is drawn in both cases.
      if (y > format::kTextBottomRow && x == format::kReaderRightColumn) {
        break;
      }
      drawn.push_back({b, s, x, y});
      y += format::kTextLinePitch;
    }
    ++b;
    // Leaves one empty line between paragraphs, but only while there is still room on the page.
    if (y <= format::kTextBottomRow) {
      y += format::kTextLinePitch;
    }
    // The end is tested after a paragraph is laid out, so a page draws its first one before end
    // has any say. With page starts 0 and 3, page 0 draws blocks 0, 1 and 2 and stops when b
    // reaches 3.
    if (b >= text.blocks.size() || y > format::kTextBottomRow || b == end) {
      break;
    }
  }
  return drawn;
}

std::string Quoted(std::string_view cp866) {
  std::string utf8 = codec::Cp866ToUtf8(cp866, codec::Controls::kGlyphs);
  // The limit counts UTF-8 bytes, but the cut is made in the CP866 text, where each character is
  // one byte, so no character is split. A line of 35 Cyrillic letters takes 70 bytes and is shown
  // as its first 30 letters and dots.
  if (utf8.size() > 40) {
    utf8 = codec::Cp866ToUtf8(cp866.substr(0, 30), codec::Controls::kGlyphs) + "...";
  }
  return "\"" + utf8 + "\"";
}

// A drawn line's width on the screen, and an escape that hides the rest.
void CheckDrawnLine(std::string_view line, int x, int y, const Place& place, Report& report) {
  const DrawnLine drawn = Drawn(line);
  // The width comes from the number of glyphs drawn, not from the line's byte count. The result is
  // the first column after the line, so a line that ends exactly at the screen width fits.
  const int right = x + format::kGlyphWidth * drawn.glyphs;
  if (right > format::kScreenWidth) {
    report.Error(place, Quoted(line) + ": " + std::to_string(drawn.glyphs) + " characters drawn from x " +
                            std::to_string(x) + " reach x " + std::to_string(right) +
                            ", past the screen's right edge (640; at most " +
                            std::to_string(std::max(0, (format::kScreenWidth - x) / format::kGlyphWidth)) +
                            " fit)");
  }
  // A line past the bottom would also pass the band test, so the worse case comes first and only
  // one of the two is reported. The width and ink tests are independent and can add their own
  // problems for the same line.
  if (y + format::kGlyphHeight > format::kScreenHeight) {
    report.Error(place, Quoted(line) + ": drawn at row " + std::to_string(y) + ", past the screen's bottom");
  } else if (y + format::kGlyphHeight > format::kBandTopRow) {
    report.Warning(place, Quoted(line) + ": drawn at row " + std::to_string(y) + ", over the bottom band");
  }
  if (drawn.inkZero) {
    report.Warning(
        place,
        Quoted(line) + ": an ink escape gives ink 0 (not a number?), which hides the rest of the line");
  }
}

// The low byte is the gallery and the high byte only earns a warning: word 261 (105h) opens
// gallery 5 and is warned about, word 256 gives gallery 0 and so both an error and a warning. Only
// galleries that exist enter opened, which CheckTexts later uses to find those nothing leads to.
void CheckLink(unsigned word, unsigned galleryCount, const Place& place, const std::string& what,
               std::set<int>& opened, Report& report) {
  const unsigned gallery = word & 0xFF;
  if (gallery == 0 || gallery > galleryCount) {
    report.Error(place, what + " opens gallery " + std::to_string(gallery) +
                            (gallery == 0 ? ", which does not exist (galleries are numbered from 1)"
                                          : ", beyond galleryCount " + std::to_string(galleryCount)));
  } else {
    opened.insert(static_cast<int>(gallery));
  }
  if (word > 0xFF) {
    report.Warning(place, what + " has link word " + std::to_string(word) + "; only its low byte (" +
                              std::to_string(gallery) + ") is used");
  }
}

struct TextUse {
  std::set<int> opened;     // galleries some link or the menu opens
  std::set<uint8_t> codes;  // characters drawn
};

void CheckText(const EntryImage& entry, const format::DataDirectory& d, TextUse& use, Report& report) {
  const int n = entry.id.number;
  const std::span<const uint8_t> bytes = entry.exploded;
  // From here on LoadText is sure to find at least one block and one page start, so the
  // subtraction for breaks below cannot wrap.
  if (bytes.size() < format::kPageHeaderSize + format::kTextBlockSize) {
    report.Error(Place::Text(n),
                 "holds " + std::to_string(bytes.size()) +
                     " bytes; a text entry has an 18-byte page header and at least one 998-byte block");
    return;
  }
  const LoadedText text = LoadText(bytes);
  if (!text.terminated) {
    report.Error(Place::Text(n), "no terminator block (one whose first line is empty) within the entry's " +
                                     std::to_string(bytes.size()) +
                                     " bytes: the viewer reads on past its end");
  }
  if (text.pageCount == 0 || text.pageCount > format::kMaxTextPages) {
    report.Error(Place::Text(n),
                 "pageCount " + std::to_string(text.pageCount) + "; a text entry has 1 to 4 pages");
  }
  // The first block is a page start without any mark, so the matches are one fewer than the
  // starts: 3 pages need 2 matches.
  const size_t breaks = text.pageStarts.size() - 1;
  // A pageCount of 0 has been reported above and is left out here because pageCount - 1 would wrap
  // to a huge number.
  if (text.pageCount >= 1 && breaks != text.pageCount - 1) {
    report.Error(Place::Text(n), "its page marks match " + std::to_string(breaks) + " block" +
                                     (breaks == 1 ? "" : "s") + ", but pageCount " +
                                     std::to_string(text.pageCount) + " needs " +
                                     std::to_string(text.pageCount - 1));
  }
  // Page number from 1, found by counting the starts at or before the block: with starts 0, 3 and
  // 5, block 4 is on page 2.
  auto pageOf = [&text](size_t block) {
    int page = 0;
    for (const size_t start : text.pageStarts) {
      page += start <= block ? 1 : 0;
    }
    return page;
  };
  // Blocks are counted from 1 in reports, slots keep their number from 0; callers pass slot -1
  // when they mean the whole paragraph.
  auto slotPlace = [&](size_t block, int slot) {
    return Place::Text(n, pageOf(block), static_cast<int>(block) + 1, slot);
  };
  // Lengths the slots cannot hold.
  const size_t realBlocks = text.blocks.size() - (text.terminated ? 1 : 0);
  // Looks at every slot of every block before the terminator, including slots that are never
  // drawn.
  for (size_t b = 0; b < realBlocks; ++b) {
    for (int s = 0; s < static_cast<int>(format::kLineSlots); ++s) {
      if (bytes[text.Slot(b, s)] > format::kTextLineLength) {
        report.Error(slotPlace(b, s), "length byte " + std::to_string(bytes[text.Slot(b, s)]) +
                                          " above 80: the line runs on into the next slot");
      }
    }
  }
  // One flag for each block, set as soon as any of its lines is drawn on any page.
  std::vector<bool> shown(text.blocks.size(), false);
  // Text 1 is laid out in pages of paragraphs whose lines are links; the other texts are treated
  // further down as plain lists of titles. This branch returns at its end so that the two never
  // mix.
  if (n == 1) {
    const int x = d.textLeft[0];
    const int top = d.textTop[0];
    if (x + format::kGlyphWidth * format::kReaderBarCharacters > format::kScreenWidth) {
      report.Error(Place::Text(1), "textLeft " + std::to_string(x) +
                                       ": the 280-pixel highlight bar of a line " +
                                       "reaches past the screen's right edge (textLeft at most 360)");
    }
    // pageStarts can be longer than pageCount when one mark matches several blocks, and shorter
    // when a mark matches none, so the smallest of the three limits is used.
    const size_t pages =
        std::min<size_t>(std::min<size_t>(text.pageCount, format::kMaxTextPages), text.pageStarts.size());
    for (size_t p = 0; p < pages; ++p) {
      for (const DrawnSlot& line : LayOutPage(text, bytes, p, x, top)) {
        shown[line.block] = true;
        const std::string_view chars = SlotText(bytes, text.Slot(line.block, line.slot));
        const Place place = slotPlace(line.block, line.slot);
        CheckDrawnLine(chars, line.x, line.y, place, report);
        // Codes are collected from what is drawn, so characters in hidden lines do not make
        // CheckFontGlyphs ask for a glyph.
        for (const char c : Drawn(chars).codes) {
          use.codes.insert(static_cast<uint8_t>(c));
        }
        // The heading in slot 0 is no link. The link word of slot s is number s - 1, counted from
        // 0, so slot 2 reads the word 2 bytes after kLinksOffset.
        if (line.slot >= 2) {
          const unsigned word = format::ReadU16(
              bytes, text.blocks[line.block] + format::kLinksOffset + 2 * static_cast<size_t>(line.slot - 1));
          CheckLink(word, d.galleryCount, place, "the line", use.opened, report);
        }
      }
    }
    for (size_t b = 0; b < realBlocks; ++b) {
      if (!shown[b]) {
        report.Warning(slotPlace(b, -1),
                       Quoted(SlotText(bytes, text.Slot(b, 0))) +
                           ": never shown (its page is full at row 370, or it lies beyond the pages)");
        continue;
      }
      // Lines after an empty one are never shown.
      bool ended = false;
      // Starts at slot 2 like LayOutPage, since slot 1 is not drawn. The first hidden line is
      // reported and the rest of the paragraph skipped, so each paragraph gives at most one such
      // warning.
      for (int s = 2; s < static_cast<int>(format::kLineSlots); ++s) {
        const bool empty = bytes[text.Slot(b, s)] == 0;
        if (empty) {
          ended = true;
        } else if (ended) {
          report.Warning(slotPlace(b, s), Quoted(SlotText(bytes, text.Slot(b, s))) +
                                              ": never shown, as it follows an empty line of its paragraph");
          break;
        }
      }
    }
    return;
  }
  // A section list: the titles from the first block, at most 13, ignoring pages.
  if (text.pageCount > 1) {
    report.Warning(Place::Text(n), "pageCount " + std::to_string(text.pageCount) +
                                       ": a section list is one page; its titles run on from the first");
  }
  int y = format::kContentsTop;
  size_t b = 0;
  // The row and the block advance together, one title a row, so when the loop ends b is also the
  // number of titles shown.
  for (; b < realBlocks && y <= format::kTextBottomRow; ++b, y += format::kTextLinePitch) {
    const std::string_view title = SlotText(bytes, text.Slot(b, 0));
    const Place place = slotPlace(b, 0);
    CheckDrawnLine(title, format::kContentsLeft, y, place, report);
    for (const char c : Drawn(title).codes) {
      use.codes.insert(static_cast<uint8_t>(c));
    }
    // A title's link is word 1, the same place that slot 2 uses in text 1, although the title
    // itself is in slot 0.
    const unsigned word = format::ReadU16(bytes, text.blocks[b] + format::kLinksOffset + 2);
    CheckLink(word, d.galleryCount, place, "the entry", use.opened, report);
  }
  // With 15 titles b stops at 13, so the warning is placed on the 14th and says 2 entries.
  if (b < realBlocks) {
    report.Warning(slotPlace(b, 0), std::to_string(realBlocks - b) + " entr" +
                                        (realBlocks - b == 1 ? "y" : "ies") +
                                        " from here on never shown: a section list shows 13");
  }
}

void CheckGallery(const EntryImage& entry, TextUse& use, Report& report) {
  const int n = entry.id.number;
  const std::span<const uint8_t> bytes = entry.exploded;
  // The reads of line counts and line slots below rely on a full-sized gallery, so a shorter one
  // is reported and left.
  if (bytes.size() < format::kGallerySize) {
    report.Error(Place::Gallery(n),
                 "holds " + std::to_string(bytes.size()) +
                     " bytes; the viewer copies 41312, so it would show the bytes that follow");
    return;
  }
  const unsigned pageCount = format::ReadU16(bytes, 0);
  if (pageCount == 0 || pageCount > format::kGalleryPages) {
    report.Error(Place::Gallery(n),
                 "pageCount " + std::to_string(pageCount) + "; a gallery has 1 to 30 pages");
  }
  // A pageCount that is too large has been reported; limiting it keeps the loop within the pages a
  // gallery has, so 40 still checks 30.
  for (int p = 1; p <= std::min<int>(static_cast<int>(pageCount), format::kGalleryPages); ++p) {
    // The line counts are single bytes right after the 2-byte pageCount, so page 1 has its count
    // at offset 2.
    const unsigned count = bytes[static_cast<size_t>(p) + 1];
    if (count > format::kGalleryLinesPerPage) {
      report.Warning(Place::Gallery(n, p),
                     "line count " + std::to_string(count) + ": the viewer shows 16 lines");
    }
    for (int i = 1; i <= std::min<int>(static_cast<int>(count), format::kGalleryLinesPerPage); ++i) {
      const size_t at = format::GalleryLineAt(static_cast<uint32_t>(i), static_cast<uint32_t>(p));
      const Place place = Place::Gallery(n, p, i);
      if (bytes[at] > format::kGalleryLineLength) {
        report.Error(place, "length byte " + std::to_string(bytes[at]) +
                                " above 85: the line runs on into the next slot");
      }
      const std::string_view line = SlotText(bytes, at);
      // Lines are numbered from 1, so the first is drawn at kGalleryFirstLineTop itself and each
      // later one a line pitch lower.
      CheckDrawnLine(line, format::kGalleryLineLeft,
                     format::kGalleryFirstLineTop + format::kGalleryLinePitch * (i - 1), place, report);
      for (const char c : Drawn(line).codes) {
        use.codes.insert(static_cast<uint8_t>(c));
      }
    }
  }
}

// Serves two callers: CheckTexts wants the problems and the opened galleries, CheckFontGlyphs only
// the character codes. With a null report the same walk runs and its problems go to a local report
// that is dropped, so they are not reported twice.
TextUse CheckAllTexts(const DataImage& image, Report* report) {
  Report ignored;
  Report& out = report != nullptr ? *report : ignored;
  TextUse use;
  // The menu counts as opening its gallery only if the directory has that many; otherwise opened
  // would name one that does not exist.
  if (image.directory.galleryCount >= format::kMenuGallery) {
    use.opened.insert(format::kMenuGallery);
  }
  for (const EntryImage& entry : image.entries) {
    if (entry.id.kind == authoring::EntryKind::kText && entry.Ok()) {
      CheckText(entry, image.directory, use, out);
    }
  }
  for (const EntryImage& entry : image.entries) {
    if (entry.id.kind == authoring::EntryKind::kGallery && entry.Ok()) {
      CheckGallery(entry, use, out);
    }
  }
  return use;
}

}  // namespace

void CheckTexts(const DataImage& image, Report& report) {
  const TextUse use = CheckAllTexts(image, &report);
  // Which galleries nothing opens is known only when all three texts could be read.
  const auto readable = std::count_if(
      image.entries.begin(), image.entries.end(),
      [](const EntryImage& entry) { return entry.id.kind == authoring::EntryKind::kText && entry.Ok(); });
  for (const EntryImage& entry : image.entries) {
    if (readable < 3) {
      break;
    }
    // Ok() is not asked here: the links come from the texts, so a gallery that could not be read
    // can still be known to have nothing opening it.
    if (entry.id.kind == authoring::EntryKind::kGallery && use.opened.count(entry.id.number) == 0) {
      report.Warning(Place::Gallery(entry.id.number), "no link and no menu item opens it");
    }
  }
}

void CheckFontGlyphs(const DataImage& image, Report& report) {
  // Lays out the texts and galleries again without reporting. The set holds each code once and in
  // ascending order, which is also the order of the list in the warning.
  std::set<uint8_t> codes = CheckAllTexts(image, nullptr).codes;
  // These characters are tested whatever the texts hold, converted to the same CP866 codes that
  // index the font.
  for (const char c : codec::Cp866("Страницы:[0123456789/]")) {
    codes.insert(static_cast<uint8_t>(c));
  }
  std::vector<int> blank;
  for (const uint8_t code : codes) {
    if (code == 0x00 || code == 0x20 || code == 0xFF) {
      continue;  // blank by nature
    }
    // A glyph is 16 bytes, one for each row, so code 41h starts at byte 1040. Codes go up to FFh,
    // so the font must hold 256 x 16 = 4096 bytes.
    const auto glyph = std::span<const uint8_t>{image.font}.subspan(size_t{code} * 16, 16);
    if (std::all_of(glyph.begin(), glyph.end(), [](uint8_t row) { return row == 0; })) {
      blank.push_back(code);
    }
  }
  // All empty glyphs go into one warning, since a font that lacks a range of letters would
  // otherwise give one for each.
  if (!blank.empty()) {
    std::string list;
    for (const int code : blank) {
      list += (list.empty() ? "" : " ") +
              codec::Cp866ToUtf8(std::string(1, static_cast<char>(code)), codec::Controls::kGlyphs);
    }
    report.Warning(Place::Font(), std::to_string(blank.size()) + " character" +
                                      (blank.size() == 1 ? "" : "s") +
                                      " drawn in the texts have empty glyphs: " + list);
  }
}

}  // namespace dovrel::tool
