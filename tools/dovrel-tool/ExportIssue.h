#pragma once
// An issue as its readers see it, for `export`: the screens the viewer
// draws (title, menu, the reader's background with its bottom band), and
// every text and gallery laid out line by line where the viewer puts it,
// with each link resolved to its gallery.
//
// It is read the viewer's way: the viewer's own loader explodes the file
// into a store, the viewer's picture copy draws the screens over the
// headless host, and the entries' bytes are taken from the store and read
// with the shared entry readers (authoring/IssueEntries.h). Only the layout
// rules (where a line stands, which lines a page shows) are applied here.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::tool {

// Geometry of the reader screens.

// A full screen as the viewer leaves it: 640 × 480 palette indices and the
// 6-bit palette they were shown with.
struct ScreenImage {
  bool present = false;  // false: the picture it needs is not in the file
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 768> palette{};
};

// One line on a screen, top-left pixel (x, y), code page 866 as stored
// (ink escapes included).
struct ScreenLine {
  int x = 0;
  int y = 0;
  std::string text;
  bool link = false;  // a line the reader can click
  int gallery = 0;    // the gallery a click opens (low byte of the link word)
};

struct ScreenPage {
  std::vector<ScreenLine> lines;
};

// Where a gallery is opened from.
struct Referrer {
  enum class Kind : uint8_t { kLinkedText, kContents, kMenu };
  Kind kind = Kind::kLinkedText;
  int text = 0;      // text entry 1..3 (kMenu: 0)
  int page = 0;      // page of that text, 1-based (kMenu: 0)
  std::string line;  // the link line as stored (kMenu: empty)
};

struct IssueText {
  int number = 0;                 // text entry 1..3
  bool present = false;           // the directory holds this entry
  std::vector<ScreenPage> pages;  // at least one when present
};

struct IssueGallery {
  int number = 0;
  std::vector<ScreenPage> pages;    // at least one
  std::vector<Referrer> referrers;  // in reading order: linked text, contents 2, 3, menu
};

struct ExportedIssue {
  ScreenImage title;   // picture 3
  ScreenImage menu;    // picture 2
  ScreenImage reader;  // picture 1 with band frame 1 and the counter box: every reader screen
  std::vector<ScreenImage> otherPictures;  // pictures 4.. as they are, the viewer shows none of them
  IssueText linked;                        // text 1, laid out by its column
  std::array<IssueText, 2> contents;       // texts 2 and 3 as section lists
  std::vector<IssueGallery> galleries;     // 1..galleryCount
  std::vector<std::string> warnings;       // parts the export had to leave out

  [[nodiscard]] bool HasGallery(int number) const {
    return number >= 1 && static_cast<size_t>(number) <= galleries.size();
  }
};

// Loads the file with the viewer's loader and lays everything out. A file
// the viewer would refuse throws ToolFailure with the viewer's message.
ExportedIssue ReadIssueForExport(const std::string& path);

// The parts of a line as DrawText shows them: runs of characters, each with
// the ink an escape set before it (none: the caller's ink). Escapes take no
// room and are not kept; an escape cut short ends the line.
struct InkRun {
  std::optional<uint8_t> ink;
  std::string text;  // code page 866
};
std::vector<InkRun> InkRuns(std::string_view line);
// The characters a line shows, escapes removed.
std::string WithoutEscapes(std::string_view line);

// Code page 866 as the screen shows it, in UTF-8: control codes as the DOS
// font's glyphs, code 0 (a blank glyph) as a space.
std::string ShownUtf8(std::string_view cp866);

// What a reader calls a gallery: the first contents title that opens it,
// else the first linked text's line that does, else its first non-empty
// line; escapes removed, blanks trimmed, code page 866.
std::string GalleryLabel(const IssueGallery& gallery);

// The issue in reading order: the linked text, then the galleries it opens
// (in the order first linked), then each contents list followed by the
// galleries it opens first, then the menu's gallery, then every gallery
// nothing opens, by number. Each text and gallery appears once.
struct ReadingItem {
  enum class Kind : uint8_t { kText, kGallery };
  Kind kind = Kind::kText;
  int number = 0;  // text entry 1..3, or gallery number
};
std::vector<ReadingItem> ReadingOrder(const ExportedIssue& issue);

}  // namespace dovrel::tool
