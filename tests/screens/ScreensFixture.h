#pragma once
// The reader screens over the headless host, wired as the magazine wires
// them, on a small issue built here: one background picture whose pixels and
// palette stay clear of every colour the screens draw in (194 text, 1 on 193
// bars, 241 and 255 the cursor, 151..162 the band frames, 170 the counter
// box), band frames of 640 × 40, and a font whose every glyph is unique, so
// a test can read the text back from the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/IssueBuilder.h"
#include "authoring/IssueContent.h"
#include "codec/Cp866.h"
#include "codec/Crc32.h"
#include "format/LittleEndian.h"
#include "graphics/Palette.h"
#include "graphics/PictureCopy.h"
#include "graphics/Screen.h"
#include "graphics/TextRenderer.h"
#include "host/FrameBuffer.h"
#include "host/HostSettings.h"
#include "host/ProgramEnd.h"
#include "host/headless/HeadlessHost.h"
#include "input/Cursor.h"
#include "input/Mouse.h"
#include "screens/LinkedTextReader.h"
#include "screens/ScreenContext.h"
#include "screens/SectionContents.h"
#include "screens/TextEntry.h"
#include "screens/Viewer.h"
#include "store/DataLoader.h"
#include "store/ExtendedMemory.h"
#include "support/IssueFixtures.h"

namespace dovrel::screens::test {

using Pixels = std::span<const uint8_t, host::FrameBuffer::kSize>;

inline constexpr uint8_t kInk = 194;
inline constexpr uint8_t kBarInk = 1;
inline constexpr uint8_t kBarPaper = 193;
inline constexpr uint8_t kBoxColour = 170;  // inside sprite 18's transparent border
inline constexpr uint16_t kFrameRows = 40;  // band frames cover rows 390..429 only

// Band frame k is one colour: the screen's row 390 tells which frame is shown.
constexpr uint8_t FrameColour(int k) {
  return static_cast<uint8_t>(150 + k);
}
// The background: 2..101, none of the colours above.
constexpr uint8_t BackgroundPixel(uint32_t x, uint32_t y) {
  return static_cast<uint8_t>(2 + (x / 8 + y / 8) % 100);
}

// Glyph g, row r: row 0 differs between all 256 glyphs and no glyph is empty,
// so every drawn character leaves ink and reads back as itself.
inline std::array<uint8_t, authoring::kFontBytes> TestFont() {
  std::array<uint8_t, authoring::kFontBytes> font{};
  for (uint32_t g = 0; g < 256; ++g) {
    for (uint32_t r = 0; r < 16; ++r) {
      font[g * 16 + r] = static_cast<uint8_t>(g * 81 + 37 * r + 11);
    }
  }
  return font;
}

// Every component non-zero, and the text colours each different, so that a
// wrong factor or a wrong entry changes the DAC.
inline graphics::Palette BackgroundPalette() {
  graphics::Palette palette{};
  for (uint32_t i = 0; i < 256; ++i) {
    palette[3 * i] = static_cast<uint8_t>(1 + (i * 7) % 63);
    palette[3 * i + 1] = static_cast<uint8_t>(1 + (i * 11 + 5) % 63);
    palette[3 * i + 2] = static_cast<uint8_t>(1 + (i * 13 + 9) % 63);
  }
  palette[3 * 194] = 63;
  palette[3 * 194 + 1] = 40;
  palette[3 * 194 + 2] = 21;
  return palette;
}

// A gallery of `pages` pages; line i of page p reads "G<g> P<p> L<i>", page p
// has p + 1 lines.
inline authoring::Gallery NumberedGallery(int g, int pages) {
  authoring::Gallery gallery;
  for (int p = 1; p <= pages; ++p) {
    authoring::GalleryPage page;
    for (int i = 1; i <= p + 1; ++i) {
      page.lines.push_back("G" + std::to_string(g) + " P" + std::to_string(p) + " L" + std::to_string(i));
    }
    gallery.pages.push_back(std::move(page));
  }
  return gallery;
}

inline authoring::Paragraph MakeParagraph(std::initializer_list<std::string> lines, bool newPage = false) {
  authoring::Paragraph paragraph;
  paragraph.lines = lines;
  paragraph.newPage = newPage;
  return paragraph;
}

// The issue every test starts from: picture 1, galleries 1..12 (gallery g
// has 1 + g % 3 pages), text 1 a two-page linked text at (10, 102), texts 2
// and 3 lists of five titles.
inline authoring::IssueContent BaseContent() {
  authoring::IssueContent issue;
  issue.font = TestFont();
  for (int k = 1; k <= 12; ++k) {
    authoring::Sprite& frame = issue.sprites[static_cast<size_t>(k - 1)];
    frame.width = 640;
    frame.rows = kFrameRows;
    frame.pixels.assign(size_t{640} * kFrameRows, FrameColour(k));
  }
  authoring::Sprite& box = issue.sprites[17];
  box.width = 150;
  box.rows = 32;  // rows 445..476: it covers the counter's text, rows 460..475
  box.pixels.assign(150 * 32, kBoxColour);
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 150; ++x) {
      if (x < 2 || y < 1 || x + 2 >= 150) {
        box.pixels[y * 150 + x] = 0;
      }
    }
  }

  authoring::Picture background;
  background.palette = BackgroundPalette();
  for (uint32_t y = 0; y < 480; ++y) {
    for (uint32_t x = 0; x < 640; ++x) {
      background.pixels[y * 640 + x] = BackgroundPixel(x, y);
    }
  }
  issue.pictures.push_back(std::move(background));

  for (int g = 1; g <= 12; ++g) {
    issue.galleries.push_back(NumberedGallery(g, 1 + g % 3));
  }

  authoring::TextEntry linked;
  for (int b = 1; b <= 3; ++b) {
    authoring::Paragraph paragraph =
        MakeParagraph({"T" + std::to_string(b), "hidden", "link" + std::to_string(b) + "a",
                       "link" + std::to_string(b) + "b"},
                      b == 3);
    paragraph.links[1] = static_cast<uint16_t>(b);
    paragraph.links[2] = static_cast<uint16_t>(b + 4);
    linked.paragraphs.push_back(std::move(paragraph));
  }
  issue.texts.push_back(std::move(linked));
  for (int t = 2; t <= 3; ++t) {
    issue.texts.push_back(testing::SectionList(
        t, [t](int e) { return "Title " + std::to_string(t) + "." + std::to_string(e); }));
  }
  issue.textLeft = {10, 10, 10};
  issue.textTop = {102, 85, 85};
  return issue;
}

// A text entry's exploded bytes written as they are, for data the content
// model refuses: any page count and marks, any tags, no terminator.
struct RawBlock {
  std::vector<std::string> slots;  // slot 0.. in order; missing ones are empty
  std::array<uint16_t, 11> links{};
  uint32_t next = 0;  // the stored tag of the following block
};
struct RawText {
  uint16_t pageCount = 1;
  std::array<uint32_t, 4> marks{};
  std::vector<RawBlock> blocks;  // written as given: add the terminator yourself
  size_t extraBytes = 0;         // zero bytes after the last block
};
inline std::vector<uint8_t> RawTextBytes(const RawText& text) {
  std::vector<uint8_t> bytes(18 + 998 * text.blocks.size() + text.extraBytes, 0);
  format::WriteU16(bytes, 0, text.pageCount);
  for (size_t k = 0; k < 4; ++k) {
    format::WriteU32(bytes, 2 + 4 * k, text.marks[k]);
  }
  for (size_t b = 0; b < text.blocks.size(); ++b) {
    const size_t at = 18 + 998 * b;
    const RawBlock& block = text.blocks[b];
    for (size_t s = 0; s < block.slots.size(); ++s) {
      bytes[at + 81 * s] = static_cast<uint8_t>(block.slots[s].size());
      std::copy(block.slots[s].begin(), block.slots[s].end(),
                bytes.begin() + static_cast<long>(at + 81 * s + 1));
    }
    for (size_t k = 0; k < 11; ++k) {
      format::WriteU16(bytes, at + 972 + 2 * k, block.links[k]);
    }
    format::WriteU32(bytes, at + 994, block.next);
  }
  return bytes;
}
inline RawBlock Terminator() {
  return RawBlock{};
}

// A gallery record with any page count, page 1 holding `lines` lines
// ("R1".."Rn") and the stored line count `count`.
inline std::vector<uint8_t> RawGalleryBytes(uint16_t pageCount, uint8_t count, int lines) {
  std::vector<uint8_t> bytes(41312, 0);
  format::WriteU16(bytes, 0, pageCount);
  for (size_t p = 1; p <= 30; ++p) {
    bytes[1 + p] = count;
  }
  for (int i = 1; i <= lines; ++i) {
    const std::string line = "R" + std::to_string(i);
    const size_t at = 32 + 2580 * static_cast<size_t>(i - 1);
    bytes[at] = static_cast<uint8_t>(line.size());
    std::copy(line.begin(), line.end(), bytes.begin() + static_cast<long>(at + 1));
  }
  return bytes;
}

// Reads text back from the screen with the test font: a cell's ink pixels
// must form exactly one glyph.
class GlyphReader {
 public:
  GlyphReader() {
    const auto font = TestFont();
    for (uint32_t g = 0; g < 256; ++g) {
      std::array<uint8_t, 16> rows{};
      std::copy_n(font.begin() + g * 16, 16, rows.begin());
      glyphs_[rows] = static_cast<char>(g);
      for (uint8_t row : rows) {
        ink_[g] += static_cast<size_t>(std::popcount(row));
      }
    }
  }

  // The characters drawn in `ink` from the cell at (x, y) on (linear
  // addresses, as text is drawn), up to the first cell without ink; '?' for a
  // cell that is no glyph. `paper` (when not 0) must fill the rest of a cell.
  [[nodiscard]] std::string Read(Pixels pixels, uint32_t x, uint32_t y, uint8_t ink, uint8_t paper = 0,
                                 size_t maxChars = 85) const {
    std::string text;
    for (size_t c = 0; c < maxChars; ++c) {
      std::array<uint8_t, 16> rows{};
      bool any = false;
      bool paperFilled = true;
      for (uint32_t r = 0; r < 16; ++r) {
        for (uint32_t column = 0; column < 8; ++column) {
          const uint64_t address = uint64_t{y + r} * 640 + x + 8 * c + column;
          const uint8_t pixel = address < pixels.size() ? pixels[address] : 0;
          if (pixel == ink) {
            rows[r] = static_cast<uint8_t>(rows[r] | (0x80U >> column));
            any = true;
          } else if (paper != 0 && pixel != paper) {
            paperFilled = false;
          }
        }
      }
      if (!any || !paperFilled) {
        break;
      }
      const auto found = glyphs_.find(rows);
      text += found == glyphs_.end() ? '?' : found->second;
    }
    return text;
  }

  // The lines of a text column: row r at y = top + pitch × r, until `rows`.
  [[nodiscard]] std::vector<std::string> Column(Pixels pixels, uint32_t x, uint32_t top, uint32_t pitch,
                                                uint32_t rows, uint8_t ink = kInk) const {
    std::vector<std::string> lines;
    for (uint32_t r = 0; r < rows && top + pitch * r < 480; ++r) {
      lines.push_back(Read(pixels, x, top + pitch * r, ink));
    }
    return lines;
  }

  // Ink pixels that drawing `text` sets.
  [[nodiscard]] size_t InkPixels(std::string_view text) const {
    size_t total = 0;
    for (const char c : text) {
      total += ink_[static_cast<uint8_t>(c)];
    }
    return total;
  }

 private:
  std::map<std::array<uint8_t, 16>, char> glyphs_;
  std::array<size_t, 256> ink_{};
};

// Pixels of `colour` in rows first..end−1.
inline size_t CountColour(Pixels pixels, uint8_t colour, uint32_t first = 0, uint32_t end = 480) {
  size_t count = 0;
  for (uint32_t address = first * 640; address < end * 640 && address < pixels.size(); ++address) {
    count += pixels[address] == colour ? 1U : 0U;
  }
  return count;
}

// The DAC trace line a palette gives.
inline std::string DacLine(const graphics::Palette& palette) {
  char text[16];
  std::snprintf(text, sizeof text, "dac %08x", codec::Crc32(palette));
  return text;
}

// The events of trace lines (without their time), from line `from` on,
// keeping those whose event starts with one of `kinds`.
inline std::vector<std::string> Events(const std::vector<std::string>& trace, size_t from,
                                       std::initializer_list<std::string_view> kinds) {
  std::vector<std::string> events;
  for (size_t i = from; i < trace.size(); ++i) {
    const std::string event = trace[i].substr(trace[i].find(' ') + 1);
    for (const std::string_view kind : kinds) {
      if (event.rfind(kind, 0) == 0) {
        events.push_back(event);
        break;
      }
    }
  }
  return events;
}

// The index of the first trace line at or after `from` whose event is `event`.
inline size_t FindEvent(const std::vector<std::string>& trace, const std::string& event, size_t from = 0) {
  for (size_t i = from; i < trace.size(); ++i) {
    if (trace[i].substr(trace[i].find(' ') + 1) == event) {
      return i;
    }
  }
  return trace.size();
}

inline size_t CountEvent(const std::vector<std::string>& trace, const std::string& event) {
  size_t count = 0;
  for (const std::string& line : trace) {
    count += line.substr(line.find(' ') + 1) == event ? 1U : 0U;
  }
  return count;
}

// A script whose every step gets time to be seen by the loop: a wait after
// each lets the loop make passes over it before the next one comes.
inline std::string Steps(std::initializer_list<std::string> steps) {
  std::string script = "wait 20\n";
  for (const std::string& step : steps) {
    script += step + "\nwait 20\n";
  }
  return script;
}

// Steps half a second apart: a page turn takes about a quarter of a second,
// and the host runs steps during it (the cursor reads the pointer), so steps
// closer together could merge into one movement as the loop sees it.
inline std::string Slow(const std::vector<std::string>& steps) {
  std::string script = "wait 20\n";
  for (const std::string& step : steps) {
    script += step + "\nwait 500\n";
  }
  return script;
}

// The screens on a loaded issue, as the magazine builds them once the data
// file is loaded, with the mouse set up as start-up leaves it for the menu
// (ranges, pointer at (320, 200), the cursor handler on, the cursor hidden)
// and the screen dark.
class ScreensRig {
 public:
  explicit ScreensRig(const authoring::IssueContent& content = BaseContent(),
                      const authoring::BuildOptions& options = {}, uint32_t startMs = 12U * 3600U * 1000U)
      : host(Settings(startMs, folder.Path()), host::headless::HeadlessHost::ConsoleSink{}) {
    host.SetVirtualTimeLimit(10U * 60U * 1000U);
    const std::filesystem::path file = folder / "dovrel4.dat";
    testing::WriteBytes(file, authoring::BuildDataFile(content, options));
    store::DataLoader loader(host, memory);
    issue = loader.LoadDataFile(file.string());
    storeDataEnd = loader.NextStoreOffset();
    EXPECT_TRUE(screen.SetVideoMode(0x101));
    text.BuildFont(issue.rawFont);
    palette.BlackOutPalette();
    EXPECT_TRUE(mouse.ResetMouse());
    mouse.SetMouseXRange(0, 624);
    mouse.SetMouseYRange(0, 464);
    mouse.SetMousePosition(320, 200);
    mouse.InstallCursorHandler(cursor);
    cursor.HideCursor();
    wiring = std::make_unique<Wiring>(*this);
    baselineBlocks = memory.LiveBlocks();
  }

  // The screens as Magazine::Reading holds them.
  struct Wiring {
    explicit Wiring(ScreensRig& rig)
        : pictures(rig.host, rig.memory, rig.issue.storeHandle, rig.issue.sprites, rig.palette),
          context{rig.host,
                  rig.memory,
                  rig.issue.directory,
                  rig.issue.storeHandle,
                  rig.storeDataEnd,
                  rig.palette,
                  pictures,
                  rig.text,
                  rig.mouse,
                  rig.cursor},
          texts(context),
          viewer(context, rig.shared, texts),
          reader(context, rig.shared, texts, viewer),
          contents(context, rig.shared, texts, viewer) {}
    graphics::PictureCopy pictures;
    ScreenContext context;
    TextEntryStore texts;
    PageTurningViewer viewer;
    LinkedTextReader reader;
    SectionContents contents;
  };

  TextEntryStore& Texts() { return wiring->texts; }
  PageTurningViewer& Viewer() { return wiring->viewer; }
  LinkedTextReader& Reader() { return wiring->reader; }
  SectionContents& Contents() { return wiring->contents; }
  Pixels Screen() { return host.Frame().Pixels(); }
  [[nodiscard]] const std::vector<std::string>& Trace() const { return host.TraceLines(); }

  // "snap NAME" into the rig's folder, and the snapshot's screen read back.
  [[nodiscard]] std::string Snap(const std::string& name) const { return "snap " + (folder / name).string(); }
  [[nodiscard]] std::vector<uint8_t> Shot(const std::string& name) const {
    std::ifstream in(folder / (name + ".idx"), std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes.size(), host::FrameBuffer::kSize) << "snapshot " << name << " was not taken";
    bytes.resize(host::FrameBuffer::kSize);
    return bytes;
  }
  [[nodiscard]] std::vector<uint8_t> ShotDac(const std::string& name) const {
    std::ifstream in(folder / (name + ".pal"), std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    bytes.resize(768);
    return bytes;
  }

  // Runs a screen with a script (added first: a poll that finds the script
  // done begins the quit request); a screen that stops polling or never
  // returns ends the host's run (exit 99), which fails the test.
  template <typename Screen>
  ::testing::AssertionResult RunWith(const std::string& script, Screen&& run) {
    host.AddScript(script);
    try {
      run();
    } catch (const host::ProgramEnd& end) {
      return ::testing::AssertionFailure() << "the host stopped the screen (exit " << end.exitCode << ")";
    }
    return ::testing::AssertionSuccess();
  }

  testing::TempDir folder;
  host::headless::HeadlessHost host;
  store::ExtendedMemory memory{65535};
  graphics::Screen screen{host};
  graphics::PaletteControl palette{host};
  graphics::TextRenderer text{host};
  input::Mouse mouse{host};
  input::Cursor cursor{host};
  store::LoadedIssue issue;
  uint32_t storeDataEnd = 0;
  SharedScreenState shared;
  std::unique_ptr<Wiring> wiring;
  size_t baselineBlocks = 0;
  GlyphReader glyphs;

 private:
  static host::HostSettings Settings(uint32_t startMs, const std::filesystem::path& snaps) {
    host::HostSettings settings;
    settings.host = "headless";
    settings.startMs = startMs;
    settings.snapsDir = snaps.string();
    return settings;
  }
};

// Counter text as DrawPageCounter writes it, in code page 866.
inline std::string CounterText(int page, int count) {
  return codec::Cp866("Страницы:[") + std::to_string(page) + "/" + std::to_string(count) + "]";
}

}  // namespace dovrel::screens::test
