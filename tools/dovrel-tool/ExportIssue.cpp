/*
 * Loads a data file with the viewer's own loader on a headless host and copies what an export
 * needs into an ExportedIssue. LoadedStore owns the loaded data; ReadIssueForExport draws the
 * screens through it, reads galleries and texts, and then notes which lines open which gallery. A
 * file that cannot be loaded throws ToolFailure, while a missing text or main screen becomes an
 * empty placeholder with a warning. The layout functions repeat the viewer's drawing rules to give
 * lines their positions. The functions after them interpret the result: ink runs, shown text,
 * labels and reading order.
 */
#include "ExportIssue.h"

#include <algorithm>
#include <set>

#include "Cli.h"
#include "Diagnostics.h"
#include "ExportTitle.h"
#include "FileIo.h"
#include "authoring/IssueEntries.h"
#include "codec/Cp866.h"
#include "format/Gallery.h"
#include "format/LittleEndian.h"
#include "format/ScreenLayout.h"
#include "format/TextBlock.h"
#include "graphics/Palette.h"
#include "graphics/PictureCopy.h"
#include "graphics/TextRenderer.h"
#include "host/HostSettings.h"
#include "host/ProgramEnd.h"
#include "host/headless/HeadlessHost.h"
#include "store/DataLoader.h"
#include "store/ExtendedMemory.h"

namespace dovrel::tool {
namespace {

constexpr uint32_t kExportXmsKb = 65535;  // as much as the viewer ever has
constexpr uint8_t kPageFrame = 1;
// '@', 'X' and the three characters that give the ink.
constexpr size_t kEscapeLength = 5;

// The issue loaded into the store, and the viewer's drawing code over a
// headless screen.
class LoadedStore {
 public:
  explicit LoadedStore(const std::string& path)
      : host_(Settings(), host::headless::HeadlessHost::ConsoleSink{}),
        memory_(kExportXmsKb),
        loader_(host_, memory_),
        palette_(host_) {
    std::string stop;
    // Success returns from inside the try, so the code after the handlers runs for failures alone.
    // A ProgramEnd carries no text that is used here: the reason is what the loader printed,
    // fetched from the console as code page 866. A RuntimeError brings its own.
    try {
      issue_ = loader_.LoadDataFile(path);
      // Taken straight after loading, this offset marks the end of the store's data and later
      // bounds the last text entry.
      dataEnd_ = loader_.NextStoreOffset();
      return;
    } catch (const host::ProgramEnd&) {
      stop = codec::Cp866ToUtf8(host_.ConsoleBytes());
    } catch (const host::RuntimeError& error) {
      stop = error.what;
    }
    throw ToolFailure{path + ": the viewer cannot load this file: \"" + OneLine(stop) +
                      "\" (run 'dovrel-tool check " + path + "' for the reasons)"};
  }
  // The destructor releases the store handle, so a copy would release it a second time.
  LoadedStore(const LoadedStore&) = delete;
  LoadedStore& operator=(const LoadedStore&) = delete;
  ~LoadedStore() { memory_.XmsRelease(issue_.storeHandle); }

  [[nodiscard]] const format::DataDirectory& Directory() const { return issue_.directory; }
  [[nodiscard]] uint32_t DataEnd() const { return dataEnd_; }

  // `length` bytes of the store from `offset`; what lies past the block's
  // end reads as 0.
  [[nodiscard]] std::vector<uint8_t> Bytes(uint32_t offset, uint32_t length) {
    std::vector<uint8_t> bytes(length, 0);
    const uint32_t size = memory_.BlockSize(issue_.storeHandle);
    // Besides skipping a useless move, this test keeps the unsigned size - offset from wrapping.
    // With a block of 100 bytes, offset 90 and length 20, ten bytes are moved and the other ten
    // keep their 0.
    if (offset < size) {
      format::MoveRecord move;
      move.length = std::min(length, size - offset);
      move.sourceHandle = issue_.storeHandle;
      move.sourceOffset = offset;
      move.destMemory = bytes;
      memory_.XmsMove(move);
    }
    return bytes;
  }

  // Picture n on a cleared screen, as ShowPicture leaves it; with the
  // reader's furniture, the bottom band's first frame and the counter box.
  ScreenImage Screen(int n, bool readerFurniture) {
    ScreenImage image;
    // The count comes from the file, so it is capped at the capacity of the directory before it is
    // trusted as a range; texts and galleries are treated alike. A number outside gives black
    // pixels, and present is not set, which the caller turns into a warning.
    if (n < 1 || n > std::min<int>(issue_.directory.pictureCount, format::kPictureCapacity)) {
      image.pixels.assign(host::FrameBuffer::kSize, 0);
      return image;
    }
    host::FrameBuffer& frame = host_.Frame();
    frame.Clear();
    graphics::PictureCopy copy(host_, memory_, issue_.storeHandle, issue_.sprites, palette_);
    copy.ShowPicture(issue_.directory.Picture(n).offset);
    // The frame and the counter box are drawn after the picture because they lie on top of it.
    if (readerFurniture) {
      copy.DrawPageFrame(kPageFrame);
      copy.SetSpritePosition(format::kCounterBoxX, format::kCounterBoxY);
      copy.DrawSprite(format::kCounterSprite);
    }
    image.present = true;
    // The pixels are copied out because all calls draw on the same frame, and the next one clears
    // it.
    image.pixels.assign(frame.Pixels().begin(), frame.Pixels().end());
    image.palette = palette_.ScreenPalette();
    return image;
  }

 private:
  static host::HostSettings Settings() {
    host::HostSettings settings;
    settings.host = "headless";
    settings.xmsKb = kExportXmsKb;
    return settings;
  }

  // Members are constructed in this order, and it matters: loader_ takes host_ and memory_, and
  // palette_ takes host_, so these two must come first.
  host::headless::HeadlessHost host_;
  store::ExtendedMemory memory_;
  store::DataLoader loader_;
  graphics::PaletteControl palette_;
  store::LoadedIssue issue_;
  uint32_t dataEnd_ = 0;
};

int LinkedGallery(uint16_t linkWord) {
  // The gallery number is the low byte: 0x010C gives 12. The result can be anything from 0 to 255,
  // so test it with HasGallery before using it as an index.
  return linkWord & 0xFF;
}

// Text entry n's bytes: up to the next loaded entry's start or the end of
// the store's data (where the viewer's chain ends too), and a zero block
// after them, which stands for a terminator the entry lacks.
std::vector<uint8_t> TextBytes(LoadedStore& store, int n) {
  const format::DataDirectory& d = store.Directory();
  const uint32_t start = d.Text(n).offset;
  uint32_t end = store.DataEnd();
  // Entries that start before this one are passed over. With this entry at 1000, later ones at 400
  // and 1800 and the data ending at 5000, the text ends at 1800.
  for (int other = n + 1; other <= std::min<int>(d.textCount, format::kTextCapacity); ++other) {
    if (d.Text(other).offset >= start) {
      end = std::min(end, d.Text(other).offset);
      break;
    }
  }
  // An entry that starts past the end of the data would make end - start wrap; this makes it an
  // empty one, which the padding below then fills with zeros.
  end = std::max(end, start);
  std::vector<uint8_t> bytes = store.Bytes(start, end - start);
  // Room for a header and one zero block past the end, so a chain that
  // runs out reads a terminator.
  const size_t padding =
      (bytes.size() < format::kPageHeaderSize ? format::kPageHeaderSize - bytes.size() : 0) +
      format::kTextBlockSize;
  bytes.insert(bytes.end(), padding, uint8_t{0});
  return bytes;
}

// The pages of a text entry as DrawTextPage lays them out in a column at
// (x, top): slot 0 and then slots 2.. up to the first empty one; a column
// whose left edge is 300 draws no line below row 370; a blank row after each
// paragraph while there is room; no paragraph starts below row 370.
std::vector<ScreenPage> LayOutText(const authoring::TextEntry& text, unsigned claimedPages, uint16_t x,
                                   uint16_t top) {
  const std::vector<authoring::Paragraph>& paragraphs = text.paragraphs;
  // Index of the first paragraph of each page. Paragraph 0 opens page 1 whatever its newPage says,
  // and starts beyond kMaxTextPages are not recorded.
  std::vector<size_t> starts = {0};
  for (size_t b = 1; b < paragraphs.size(); ++b) {
    if (paragraphs[b].newPage && starts.size() < static_cast<size_t>(format::kMaxTextPages)) {
      starts.push_back(b);
    }
  }
  // The low byte of the claimed count is held against the starts found: 5 claimed with 3 starts
  // gives 3 pages, and 0 claimed still gives 1.
  const size_t pageCount =
      std::clamp<size_t>(std::min<size_t>(claimedPages & 0xFFU, starts.size()), 1, format::kMaxTextPages);
  std::vector<ScreenPage> pages(pageCount);
  for (size_t p = 0; p < pageCount; ++p) {
    // The last page has no following start to stop at. If fewer pages are claimed than there are
    // starts, it runs on into the later paragraphs until the rows are used up.
    const size_t stopAt = p + 1 < pageCount ? starts[p + 1] : paragraphs.size();
    uint32_t y = top;
    // The index advances in the body, and the stop is tested after a paragraph is drawn, so a page
    // gets at least one if there is any. A text without paragraphs gives one page without lines.
    for (size_t b = starts[p]; b < paragraphs.size();) {
      const authoring::Paragraph& paragraph = paragraphs[b];
      // Slot 0 is drawn as plain text even when it is empty, and it takes up a row either way.
      pages[p].lines.push_back({x, static_cast<uint16_t>(y), paragraph.lines[0], false, 0});
      y += format::kTextLinePitch;
      // Slot 1 is passed over and the slots from 2 on are links. The row limit inside a paragraph
      // holds for the right column alone; in another column a paragraph is finished even below it.
      for (size_t s = 2; s < std::min<size_t>(paragraph.lines.size(), format::kLineSlots); ++s) {
        if (paragraph.lines[s].empty() || (y > format::kTextBottomRow && x == format::kReaderRightColumn)) {
          break;
        }
        // Slot s takes its link word from links[s - 1], so slot 2 uses links[1].
        pages[p].lines.push_back(
            {x, static_cast<uint16_t>(y), paragraph.lines[s], true, LinkedGallery(paragraph.links[s - 1])});
        y += format::kTextLinePitch;
      }
      ++b;
      if (y <= format::kTextBottomRow) {
        y += format::kTextLinePitch;
      }
      // y is tested again after the blank row, which may itself have moved it past the limit.
      if (y > format::kTextBottomRow || b == stopAt) {
        break;
      }
    }
  }
  return pages;
}

// A section list: the titles (slot 0) from the first block on, at x 10 from
// row 150, while their tops stay at or above row 370 (13 at most).
ScreenPage LayOutContents(const authoring::TextEntry& text) {
  ScreenPage page;
  int y = format::kContentsTop;
  for (const authoring::Paragraph& entry : text.paragraphs) {
    if (y > format::kTextBottomRow) {
      break;
    }
    // All titles are marked as links, whether or not their gallery exists; users of the line test
    // that with HasGallery.
    page.lines.push_back({format::kContentsLeft, y, entry.lines[0], true, LinkedGallery(entry.links[1])});
    y += format::kTextLinePitch;
  }
  return page;
}

IssueText ReadText(LoadedStore& store, int n, std::vector<std::string>& warnings) {
  IssueText text;
  text.number = n;
  // One empty page is set up before the early returns, so pages is not empty on any path. The page
  // builders depend on this when they take the first page.
  text.pages.resize(1);
  const format::DataDirectory& d = store.Directory();
  if (n > std::min<int>(d.textCount, format::kTextCapacity)) {
    warnings.push_back("the file has no text " + std::to_string(n) + "; its screen is exported empty");
    return text;
  }
  // Set before parsing: an entry that exists but cannot be parsed counts as present, with an empty
  // screen and a warning, and so keeps its place in the reading order.
  text.present = true;
  const std::vector<uint8_t> bytes = TextBytes(store, n);
  authoring::TextEntry entry;
  try {
    entry = authoring::ParseTextEntry(bytes);
  } catch (const authoring::EntryParseError& error) {
    warnings.push_back("text " + std::to_string(n) + " cannot be read (" + error.what() +
                       "); its screen is exported empty");
    return text;
  }
  // Text 1 is the paged one; its claimed page count is the entry's first word. The position tables
  // count from 0, hence n - 1. The other texts are laid out as a one-page list.
  if (n == 1) {
    const size_t column = static_cast<size_t>(n - 1);
    text.pages = LayOutText(entry, format::ReadU16(bytes, 0), d.textLeft[column], d.textTop[column]);
  } else {
    text.pages = {LayOutContents(entry)};
  }
  return text;
}

IssueGallery ReadGallery(LoadedStore& store, int n) {
  IssueGallery gallery;
  gallery.number = n;
  const authoring::Gallery parsed =
      authoring::ParseGallery(store.Bytes(store.Directory().GalleryEntry(n).offset, format::kGallerySize));
  for (const authoring::GalleryPage& page : parsed.pages) {
    ScreenPage screen;
    // A page's own line count is used if it has one, otherwise the number of lines parsed, and at
    // most kGalleryLinesPerPage. A count above the parsed lines is filled up with empty strings
    // below.
    const size_t shown =
        std::min<size_t>(page.lineCount.value_or(page.lines.size()), format::kGalleryLinesPerPage);
    for (size_t i = 0; i < shown; ++i) {
      screen.lines.push_back({format::kGalleryLineLeft,
                              format::kGalleryFirstLineTop + format::kGalleryLinePitch * static_cast<int>(i),
                              i < page.lines.size() ? page.lines[i] : std::string{}, false, 0});
    }
    gallery.pages.push_back(std::move(screen));
  }
  if (gallery.pages.empty()) {
    gallery.pages.resize(1);  // the viewer still shows a page 1
  }
  return gallery;
}

void NoteReferrers(ExportedIssue& issue, const IssueText& text, Referrer::Kind kind) {
  for (size_t p = 0; p < text.pages.size(); ++p) {
    for (const ScreenLine& line : text.pages[p].lines) {
      if (line.link && issue.HasGallery(line.gallery)) {
        // Gallery numbers start at 1 and the vector at 0. A referrer is added for each line, so a
        // page that opens a gallery from two lines appears twice; the line text is kept because
        // GalleryLabel draws on it.
        issue.galleries[static_cast<size_t>(line.gallery - 1)].referrers.push_back(
            {kind, text.number, static_cast<int>(p + 1), line.text});
      }
    }
  }
}

}  // namespace

std::vector<InkRun> InkRuns(std::string_view line) {
  // The limit counts the raw bytes, so escapes use up part of it.
  const std::string_view s = line.substr(0, graphics::kMaxTextLength);
  std::vector<InkRun> runs(1);
  for (size_t i = 0; i < s.size();) {
    // "ab@X004cd" gives "ab" without an ink and "cd" with the ink of "004". An '@' without an 'X'
    // after it is ordinary text.
    if (s[i] == '@' && i + 1 < s.size() && s[i + 1] == 'X') {
      if (i + kEscapeLength > s.size()) {
        break;  // an escape cut short ends the line
      }
      const uint8_t ink = graphics::TextRenderer::EscapeInk(s.substr(i + 2, 3));
      // With no text since the last escape the run is given the new ink, so of several escapes in
      // a row the last one counts. There is at least one run from the start, so back() is valid.
      if (runs.back().text.empty()) {
        runs.back().ink = ink;
      } else {
        runs.push_back({ink, {}});
      }
      i += kEscapeLength;
      continue;
    }
    runs.back().text += s[i];
    ++i;
  }
  // An escape at the end of the line leaves a run without text. After this the result may be
  // empty, as it is for a line of escapes alone.
  std::erase_if(runs, [](const InkRun& run) { return run.text.empty(); });
  return runs;
}

std::string WithoutEscapes(std::string_view line) {
  std::string text;
  // Going through InkRuns cuts the text at the same length as the drawn line. Text in ink 0 is
  // included, and the result is still code page 866.
  for (const InkRun& run : InkRuns(line)) {
    text += run.text;
  }
  return text;
}

std::string ShownUtf8(std::string_view cp866) {
  std::string utf8;
  for (const char c : cp866) {
    // A zero byte becomes a space; other control codes become glyphs. The result is not escaped
    // for HTML.
    utf8 += c == '\0' ? std::string{" "} : codec::Cp866ToUtf8({&c, 1}, codec::Controls::kGlyphs);
  }
  return utf8;
}

// The kinds form the outer loop, so a contents line wins even where a linked text's line was noted
// earlier. Menu referrers have no line and are left out. If no referrer gives a title, the first
// one found in the gallery's own lines is used, and the result is empty if there is none.
std::string GalleryLabel(const IssueGallery& gallery) {
  // A contents list names its articles; a linked text's line is a phrase.
  for (const Referrer::Kind kind : {Referrer::Kind::kContents, Referrer::Kind::kLinkedText}) {
    for (const Referrer& referrer : gallery.referrers) {
      std::string label = TitleFromLine(referrer.line);
      if (referrer.kind == kind && !label.empty()) {
        return label;
      }
    }
  }
  for (const ScreenPage& page : gallery.pages) {
    for (const ScreenLine& line : page.lines) {
      std::string label = TitleFromLine(line.text);
      if (!label.empty()) {
        return label;
      }
    }
  }
  return {};
}

std::vector<ReadingItem> ReadingOrder(const ExportedIssue& issue) {
  std::vector<ReadingItem> order;
  std::set<int> listed;
  auto galleryOnce = [&](int number) {
    // Existence is tested first, so a missing gallery is not recorded. insert reports true the
    // first time alone: links to 5, 2 and 5 list 5 and then 2.
    if (issue.HasGallery(number) && listed.insert(number).second) {
      order.push_back({ReadingItem::Kind::kGallery, number});
    }
  };
  auto textAndItsGalleries = [&](const IssueText& text) {
    if (!text.present) {
      return;
    }
    order.push_back({ReadingItem::Kind::kText, text.number});
    for (const ScreenPage& page : text.pages) {
      for (const ScreenLine& line : page.lines) {
        if (line.link) {
          galleryOnce(line.gallery);
        }
      }
    }
  };
  textAndItsGalleries(issue.linked);
  for (const IssueText& list : issue.contents) {
    textAndItsGalleries(list);
  }
  galleryOnce(format::kMenuGallery);
  // Picks up the galleries that nothing above listed, in number order, so that each one in the
  // file occurs exactly once.
  for (int g = 1; g <= static_cast<int>(issue.galleries.size()); ++g) {
    galleryOnce(g);
  }
  return order;
}

ExportedIssue ReadIssueForExport(const std::string& path) {
  RequireRegularFile(path);  // the loader would call a FIFO or folder "not found"
  LoadedStore store(path);
  ExportedIssue issue;
  issue.title = store.Screen(3, false);
  issue.menu = store.Screen(2, false);
  issue.reader = store.Screen(1, true);
  const char* names[] = {"the reader's background (picture 1)", "the menu (picture 2)",
                         "the title (picture 3)"};
  // Must stay in the same order as names, since one index serves both.
  const ScreenImage* screens[] = {&issue.reader, &issue.menu, &issue.title};
  for (size_t i = 0; i < 3; ++i) {
    if (!screens[i]->present) {
      issue.warnings.push_back(std::string{"the file has no "} + names[i] + "; it is exported black");
    }
  }
  const format::DataDirectory& d = store.Directory();
  for (int n = 4; n <= std::min<int>(d.pictureCount, format::kPictureCapacity); ++n) {
    issue.otherPictures.push_back(store.Screen(n, false));
  }
  // Number n has to land at index n - 1, as NoteReferrers and the menu entry below count on it.
  // The galleries must also be complete before referrers are added to them.
  for (int n = 1; n <= std::min<int>(d.galleryCount, format::kGalleryCapacity); ++n) {
    issue.galleries.push_back(ReadGallery(store, n));
  }
  issue.linked = ReadText(store, 1, issue.warnings);
  issue.contents[0] = ReadText(store, 2, issue.warnings);
  issue.contents[1] = ReadText(store, 3, issue.warnings);
  // The order of these calls is the order of a gallery's referrers, and the first of them becomes
  // the target of its up link: linked text, then contents, then the menu.
  NoteReferrers(issue, issue.linked, Referrer::Kind::kLinkedText);
  for (const IssueText& list : issue.contents) {
    NoteReferrers(issue, list, Referrer::Kind::kContents);
  }
  if (issue.HasGallery(format::kMenuGallery)) {
    issue.galleries[format::kMenuGallery - 1].referrers.push_back({Referrer::Kind::kMenu, 0, 0, {}});
  } else {
    issue.warnings.push_back("the file has no gallery 12, which menu item 4 opens");
  }
  return issue;
}

}  // namespace dovrel::tool
