// check: each problem of a table of small damaged files is found, at its
// place, as an error (exit 1) or a warning (exit 0).

#include <gtest/gtest.h>

#include <functional>

#include "ToolRunner.h"
#include "authoring/IssueBuilder.h"
#include "authoring/IssueEntries.h"
#include "codec/Cp866.h"
#include "format/SpriteIndex.h"
#include "support/IssueFixtures.h"
#include "support/TestNames.h"

namespace dovrel::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Pixels that run-length packing cannot shrink, from a generator with a fixed seed, so each run of
// the tests gets the same sprite. The packed size is then width times rows, which the table's
// messages count on: 640 x 90 gives 57600 bytes and 300 x 40 gives 12000.
authoring::Sprite Noise(uint16_t width, uint32_t rows, bool transparent) {
  authoring::Sprite sprite;
  sprite.width = width;
  sprite.rows = rows;
  sprite.transparent = transparent;
  uint32_t state = 12345;
  for (size_t i = 0; i < size_t{width} * rows; ++i) {
    state = state * 1103515245U + 12345U;
    // No two alike side by side (no runs) and nothing from C0h up: one byte a pixel.
    uint8_t pixel = static_cast<uint8_t>(1 + (state >> 16) % 190);
    // The remainder gives 1 to 190, so a bumped pixel is at most 191 (BFh), still below C0h. It
    // cannot equal its left neighbour again, being one more than it.
    if (!sprite.pixels.empty() && sprite.pixels.back() == pixel) {
      ++pixel;
    }
    sprite.pixels.push_back(pixel);
  }
  return sprite;
}

// Each call starts from a fresh small issue and default options, so cases cannot affect one
// another. The change runs before the build and may edit the content, the options or both.
Bytes Build(const std::function<void(authoring::IssueContent&, authoring::BuildOptions&)>& change) {
  authoring::IssueContent issue = SmallIssue();
  authoring::BuildOptions options;
  change(issue, options);
  return authoring::BuildDataFile(issue, options);
}

// Sets the one patch the options hold; a second call replaces the first.
void Patch(authoring::BuildOptions& options, std::function<void(format::DataDirectory&)> patch) {
  options.patchDirectory = std::move(patch);
}

struct CheckCase {
  const char* name;
  // A function rather than the bytes, so that a file is built when its test runs and not when the
  // table is made.
  std::function<Bytes()> file;
  int exitCode;
  std::string expected;          // in the messages
  // The default is a text no message is expected to hold. An empty string would not do: find
  // reports it at position 0 of any text, and the test would fail.
  std::string absent = "#none";  // not in the messages
};

// A static inside a function, so the table is ready whenever the suite's registration below first
// asks for it, whatever the order of static initialisation. Tests refer to a case by its position
// here.
const std::vector<CheckCase>& Cases() {
  static const std::vector<CheckCase> cases = {
      {"a file pack could make", [] { return authoring::BuildDataFile(SmallIssue()); }, 0, "no errors",
       "error:"},
      {"a file shorter than its head", [] { return Build([](auto&, auto& o) { o.truncateTo = 5000; }); }, 1,
       "directory: error: the file has 5000 bytes, fewer than the 5849"},
      {"another magic", [] { return Build([](auto&, auto& o) {
                               o.magic = {'D', 'V', '4'};
                             }); }, 1,
       "the viewer would stop at start-up: \"0ШИБКА: Файл данных поврежден\""},
      {"a truncated stream",
       [] {
         const Bytes whole = authoring::BuildDataFile(SmallIssue());
         // Cut relative to the full length, so the case still loses the last 20 bytes if the small
         // issue changes size. Capturing `whole` by reference works because Build calls the change
         // before it returns.
         return Build([&](auto&, auto& o) { o.truncateTo = whole.size() - 20; });
       },
       1, "text 3: error: the stream at file offset"},
      {"a damaged stream header",
       [] {
         return Build([](auto&, auto& o) {
           o.streams[authoring::GalleryEntry(5)] = {{7, 9, 1, 2, 3}, 41312};
         });
       },
       1, "gallery 5: error: the stream at file offset"},
      {"an offset beyond the file",
       [] {
         // Arrays count from 0 and messages from 1: galleries[1] is reported as gallery 2. The
         // same shift holds for the texts, sprites, pages and paragraphs in the cases below.
         return Build([](auto&, auto& o) { Patch(o, [](auto& d) { d.galleries[1].offset = 99999999; }); });
       },
       1, "gallery 2: error: the stream at file offset 99999999 lies beyond the end of the file"},
      {"a count above capacity",
       [] { return Build([](auto&, auto& o) { Patch(o, [](auto& d) { d.textCount = 4; }); }); }, 1,
       "directory: error: textCount 4 is above the table's 3 records"},
      {"a totalSize smaller than the content",
       [] { return Build([](auto&, auto& o) { Patch(o, [](auto& d) { d.totalSize = 1000; }); }); }, 1,
       "directory: error: totalSize 1000 is smaller than the"},
      {"fewer than 3 pictures", [] { return Build([](auto& i, auto&) { i.pictures.resize(2); }); }, 1,
       "directory: error: pictureCount 2: the viewer needs 3 pictures"},
      {"no gallery 12 for the menu", [] { return Build([](auto& i, auto&) { i.galleries.resize(11); }); }, 1,
       "directory: error: main menu item 4 opens gallery 12, beyond galleryCount 11"},
      {"no text 3 for the menu", [] { return Build([](auto& i, auto&) { i.texts.resize(2); }); }, 1,
       "directory: error: main menu item 3 opens text 3, beyond textCount 2"},
      {"a link beyond galleryCount",
       [] { return Build([](auto& i, auto&) { i.texts[0].paragraphs[1].links[2] = 40; }); }, 1,
       "text 1, page 1, paragraph 2, slot 3: error: the line opens gallery 40, beyond galleryCount 12"},
      {"a list entry that opens gallery 0",
       [] { return Build([](auto& i, auto&) { i.texts[1].paragraphs[3].links[1] = 0; }); }, 1,
       "text 2, page 1, paragraph 4, slot 0: error: the entry opens gallery 0"},
      {"page marks that disagree with pageCount",
       [] {
         return Build([](auto& i, auto& o) {
           Bytes text = authoring::TextEntryBytes(i.texts[0]);
           // The first byte of a text's exploded form is its pageCount. Raising it to 3 while the
           // marks stay as they were leaves one mark where two are needed, since marks stand
           // between pages.
           text[0] = 3;
           o.exploded[authoring::TextEntryId(1)] = text;
         });
       },
       1, "text 1: error: its page marks match 1 block, but pageCount 3 needs 2"},
      {"a band frame too big for its buffer",
       [] { return Build([](auto& i, auto&) { i.sprites[0] = Noise(640, 90, false); }); }, 1,
       "sprite 1: error: its data of 57600 bytes does not fit the drawer's buffer (at most 15767 bytes)"},
      {"a transparent sprite too big for its buffer",
       [] { return Build([](auto& i, auto&) { i.sprites[13] = Noise(300, 40, true); }); }, 1,
       "sprite 14: error: its data of 12000 bytes does not fit the drawer's buffer (at most 10767 bytes)"},
      {"a sprite whose data ends early",
       [] {
         return Build([](auto& i, auto& o) {
           authoring::BuiltSpriteBank bank = authoring::BuildSpriteBank(i.sprites, i.spriteIndexUnnamed);
           // Shortens sprite 18 in the index alone and leaves its data in place, so unpacking runs
           // out of bytes before the last row is full. The serialised index is then copied over
           // the start of the bank, where the index lies.
           bank.index.packedSize[17] = static_cast<uint16_t>(bank.index.packedSize[17] - 10);
           const auto index = format::SerializeSpriteIndex(bank.index);
           std::copy(index.begin(), index.end(), bank.bytes.begin());
           o.exploded[authoring::kSpriteBankEntry] = bank.bytes;
         });
       },
       1, "sprite 18: error: its data ends early"},
      {"a gallery line past the right edge",
       [] { return Build([](auto& i, auto&) { i.galleries[1].pages[0].lines[2] = std::string(79, 'x'); }); },
       1,
       "gallery 2, page 1, line 3: error: \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\": 79 characters drawn from x "
       "10 reach "
       "x 642, past the screen's right edge (640; at most 78 fit)"},
      {"an ink escape takes no room",
       [] {
         return Build(
             [](auto& i, auto&) { i.galleries[1].pages[0].lines[2] = std::string(78, 'x') + "@X015"; });
       },
       0, "no errors", "right edge"},
      {"a linked-text line past the right edge",
       [] { return Build([](auto& i, auto&) { i.texts[0].paragraphs[3].lines[3] = std::string(43, 'y'); }); },
       1,
       "text 1, page 2, paragraph 4, slot 3: error: \"yyyyyyyyyyyyyyyyyyyyyyyyyyyyyy...\": 43 characters "
       "drawn "
       "from x 300 reach x 644"},
      {"text ink invisible on the background",
       [] {
         return Build([](auto& i, auto&) {
           // 768 is 256 colours of three components. With all of them equal, the ink has the same
           // colour as every pixel behind it, so it stands out against 0% of the picture. This is
           // a warning, and the exit code stays 0.
           for (size_t c = 0; c < 768; ++c) {
             i.pictures[0].palette[c] = 20;
           }
         });
       },
       0, "picture 1: warning: the text ink, colour 194, stands out (contrast 2:1 or more) against only 0%"},
      {"pointer invisible on the menu",
       [] {
         return Build([](auto& i, auto&) {
           // The same flattening for the menu's palette: both pointer colours become black on
           // black.
           for (size_t c = 0; c < 768; ++c) {
             i.pictures[1].palette[c] = 0;
           }
         });
       },
       0, "picture 2: warning: the pointer's colours 241 (outline) and 255 (fill) stand out against only 0%"},
  };
  return cases;
}

class Check : public ::testing::TestWithParam<size_t> {};

TEST_P(Check, FindsTheProblemAtItsPlace) {
  const CheckCase& c = Cases()[GetParam()];
  TempDir dir;
  WriteBytes(dir / "issue.dat", c.file());
  const ToolResult result = RunTool({"check", (dir / "issue.dat").string()});
  // Both streams are joined, so a case need not say which of them carries its message.
  const std::string messages = result.out + result.err;
  EXPECT_EQ(result.exitCode, c.exitCode) << messages;
  EXPECT_NE(messages.find(c.expected), std::string::npos) << "expected: " << c.expected << "\n" << messages;
  EXPECT_EQ(messages.find(c.absent), std::string::npos) << messages;
  // Every problem line names the file first.
  const std::string file = (dir / "issue.dat").string() + ": ";
  // Walks standard error line by line; when it is empty the loop does not run. A last line without
  // a newline gives npos, which substr takes as the rest of the text and which ends the loop.
  for (size_t at = 0; at < result.err.size();) {
    const size_t end = result.err.find('\n', at);
    EXPECT_EQ(result.err.compare(at, file.size(), file), 0) << result.err.substr(at, end - at);
    at = end == std::string::npos ? result.err.size() : end + 1;
  }
}

// The range excludes its upper end, so a row added to Cases() becomes a test by itself. GoogleTest
// needs unique names, and signs turn into underscores, so two case names must differ in more than
// punctuation.
INSTANTIATE_TEST_SUITE_P(DamagedFiles, Check, ::testing::Range<size_t>(0, Cases().size()),
                         NamedByIndex(Cases));

}  // namespace
}  // namespace dovrel::testing
