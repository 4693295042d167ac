// Writes the seed corpus of every fuzz target, made by the issue builder
// from the tests' small issue, so that the fuzzers start from valid
// content and no binary lives in the repository.
//
// Usage: fuzz_make_seeds FOLDER   (writes FOLDER/<target>/<name>)

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "authoring/Implode.h"
#include "format/DataDirectory.h"
#include "format/LittleEndian.h"
#include "format/SpriteIndex.h"
#include "support/IssueVariants.h"
#include "support/StoreScreens.h"
#include "support/WholeMagazine.h"

namespace {

namespace format = dovrel::format;
namespace authoring = dovrel::authoring;
namespace fuzz = dovrel::fuzz;
namespace variants = dovrel::testing;
using Bytes = std::vector<uint8_t>;

// One instance passes through every seed maker below, so the count it keeps covers the whole run
// and main can report it at the end.
class Seeds {
 public:
  explicit Seeds(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // Creates the target's folder on first use; create_directories accepts one that already exists.
  // Truncation lets a rerun replace a seed of the same name, so names must differ within a target
  // or the later seed overwrites the earlier. Binary mode keeps newline and zero bytes as they
  // are.
  void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
    const std::filesystem::path dir = folder_ / target;
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ++written_;
  }
  [[nodiscard]] int Written() const { return written_; }

 private:
  std::filesystem::path folder_;
  int written_ = 0;
};

// Joins the parts in order. Taking Bytes lets a caller write a short prefix in braces: {0, 0}
// becomes two zero bytes, not a size and a value.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) {
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

// A visit of every screen, as the scenario tests make it.
constexpr const char* kVisit =
    "click left\nwait 200\nmove 280 140\nclick left\nwait 300\nmove 320 125\nclick left\nwait 300\n"
    "move 600 200\nmove 630 200\nwait 300\nmove 20 200\nmove 5 200\nwait 300\nclick right\nwait 300\n"
    "move 400 300\nmove 630 300\nwait 300\nkey esc\nwait 200\nmove 300 180\nclick left\nwait 300\n"
    "move 100 155\nclick left\nwait 300\nclick right\nwait 300\nkey esc\nwait 200\nmove 320 270\n"
    "click left\nwait 300\nmove 600 200\nmove 630 200\nwait 300\nkey esc\nwait 200\nmove 300 220\n"
    "click left\nwait 300\nmove 100 172\nclick left\nwait 300\nkey esc\nwait 200\n";

// Every explode_fuzz seed is two leading bytes followed by an implode stream. The streams come
// first from fixed bytes, then from Implode run over real entries.
void ExplodeSeeds(Seeds& seeds) {
  // Spelled out as bytes, so these seeds stay the same whatever Implode produces.
  const std::vector<std::pair<std::string, Bytes>> streams = {
      {"reference", {0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f}},
      {"empty", {0x00, 0x06, 0x01, 0xFF}},
      {"ascii-a", {0x01, 0x04, 0xE2, 0x80, 0x7F}},
  };
  for (const auto& [name, stream] : streams) {
    seeds.Write("explode_fuzz", name, Cat({{0, 0}, stream}));
  }
  // Counts across all three loops, because the seed names need it unique: 3 entries, 2 dictionary
  // sizes and 2 codings give entry-0 to entry-11.
  int n = 0;
  for (const authoring::EntryId id :
       {authoring::TextEntryId(1), authoring::TextEntryId(2), authoring::GalleryEntry(12)}) {
    const Bytes& exploded = variants::SmallExploded(id);
    for (const uint32_t dictionary : {1024U, 4096U}) {
      for (const auto coding : {authoring::LiteralCoding::kBinary, authoring::LiteralCoding::kAscii}) {
        // At most the first 12000 bytes are packed; the minimum keeps the end iterator inside a
        // shorter entry.
        const Bytes part(exploded.begin(),
                         exploded.begin() + std::min<std::ptrdiff_t>(std::ssize(exploded), 12000));
        const Bytes stream = authoring::Implode(part, {coding, dictionary});
        // The first byte wraps at 256, so the prefixes vary widely: n = 6 gives 222, while n = 7
        // gives 259, stored as 3.
        seeds.Write("explode_fuzz", "entry-" + std::to_string(n),
                    Cat({{static_cast<uint8_t>(n * 37), static_cast<uint8_t>(n)}, stream}));
        ++n;
      }
    }
  }
}

void LoaderSeeds(Seeds& seeds) {
  seeds.Write("loader_fuzz", "small-issue", variants::SmallBuilt().file);
  // This edit changes three counts in the directory and replaces no entry.
  variants::IssueEdits onlyBank;
  onlyBank.patchDirectory = [](dovrel::format::DataDirectory& d) {
    d.pictureCount = 0;
    d.galleryCount = 1;
    d.textCount = 1;
  };
  seeds.Write("loader_fuzz", "bank-gallery-text", variants::AssembleSmallIssue(onlyBank));
  variants::IssueEdits cut;
  // truncateTo is the size to keep, not the amount to drop: a 5000-byte file would be cut to 4900.
  // The subtraction is unsigned, so the built file must hold at least 100 bytes.
  cut.truncateTo = variants::SmallBuilt().file.size() - 100;
  seeds.Write("loader_fuzz", "cut", variants::AssembleSmallIssue(cut));
}

void MagazineSeeds(Seeds& seeds) {
  const Bytes none;
  // Because the reading starts at the end, the count is drawn from the last byte here, 12.
  const Bytes edits = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  seeds.Write("magazine_fuzz", "visit", fuzz::PutScript(kVisit, none));
  // A few edits each (see magazine_fuzz.cpp): a count byte, then the edits'
  // choices, read by FuzzedDataProvider from the end of the input.
  seeds.Write("magazine_fuzz", "visit-edits", fuzz::PutScript(kVisit, edits));
  seeds.Write("magazine_fuzz", "menu-only", fuzz::PutScript("click left\nwait 100\nkey esc\n", none));
}

// The small issue's texts and three galleries in a store, with a header
// that names them.
Bytes SmallStore(uint8_t screen, uint8_t selected, uint8_t fromMenu) {
  fuzz::StoreHeader header;
  header.screen = screen;
  header.selected = selected;
  header.fromMenu = fromMenu;
  header.textCount = 3;
  header.galleryCount = 12;
  header.textLeft = {300, 10, 10};
  header.textTop = {102, 85, 85};
  Bytes store;
  for (int n = 1; n <= 3; ++n) {
    // Must be read before the insert, while the size is still this text's start. Texts of 500 and
    // 300 bytes would put the three offsets at 0, 500 and 800.
    header.texts[static_cast<size_t>(n - 1)] = static_cast<uint32_t>(store.size());
    const Bytes& text = variants::SmallExploded(authoring::TextEntryId(n));
    store.insert(store.end(), text.begin(), text.end());
  }
  for (int g = 1; g <= 3; ++g) {
    const uint32_t at = static_cast<uint32_t>(store.size());
    // Three stored galleries fill all twelve slots by sharing offsets: g = 1 serves 1, 4, 7 and
    // 10, g = 2 serves 2, 5, 8 and 11, and g = 3 serves the rest.
    for (int k = g; k <= fuzz::kStoreGalleries; k += 3) {
      header.galleries[static_cast<size_t>(k - 1)] = at;
    }
    // The third one stored is the issue's gallery 12, so slots 3, 6, 9 and 12 show its content.
    const Bytes& gallery = variants::SmallExploded(authoring::GalleryEntry(g == 3 ? 12 : g));
    store.insert(store.end(), gallery.begin(), gallery.end());
  }
  header.dataEnd = static_cast<uint32_t>(store.size());
  // Equal to dataEnd: the picture's offset lies just past the last stored byte, so no picture data
  // stands behind it.
  header.picture1 = static_cast<uint32_t>(store.size());
  return Cat({fuzz::WriteStoreHeader(header), store});
}

// The screens_fuzz seeds carry a script in front of the store, because that target takes the
// script off before it reads the header.
void StoreSeeds(Seeds& seeds) {
  seeds.Write("texts_fuzz", "small-texts", SmallStore(0, 0, 0));
  seeds.Write("texts_fuzz", "small-texts-dense", SmallStore(0x11, 0, 0));
  // The three scripts have at most 13 steps and waits of 200 ms, so they pass that target's limits
  // of 40 steps and 1000 ms unchanged.
  const char* reader =
      "move 320 125\nclick left\nwait 200\nmove 600 200\nmove 630 200\nwait 200\n"
      "move 5 200\nwait 200\nclick right\nwait 200\nmove 400 300\nmove 630 300\nwait 200\n";
  const char* contents =
      "move 100 155\nclick left\nwait 200\nmove 630 200\nwait 200\nclick right\n"
      "wait 200\nmove 100 172\nwait 100\n";
  const char* viewer =
      "move 600 200\nmove 630 200\nwait 200\nmove 20 200\nmove 5 200\nwait 200\n"
      "move 400 450\nclick left\nwait 200\n";
  seeds.Write("screens_fuzz", "reader", fuzz::PutScript(reader, SmallStore(0, 0, 0)));
  seeds.Write("screens_fuzz", "contents", fuzz::PutScript(contents, SmallStore(1, 2, 0)));
  seeds.Write("screens_fuzz", "viewer", fuzz::PutScript(viewer, SmallStore(2, 12, 1)));
  // Screen 3 runs the reader, the contents and the viewer in turn, all fed from this one script.
  seeds.Write("screens_fuzz", "all", fuzz::PutScript(reader, SmallStore(3, 3, 0)));
}

void SoundSeeds(Seeds& seeds) {
  // The zero bytes are appended as characters because a string literal converted to std::string
  // would end at the first one. The first input splits into "-s5 -m8000" for the variable, then
  // the parameters "-s1" and "-m22050".
  const std::vector<std::string> inputs = {
      std::string("-s5 -m8000") + '\0' + "-s1" + '\0' + "-m22050",
      std::string("") + '\0' + "-o8m" + '\0' + "/p220" + '\0' + "-i7" + '\0' + "-d1",
      std::string("-c2 -e") + '\0' + "-s4" + '\0' + "-o1s" + '\0' + "-m$AC44",
      std::string("-x") + '\0' + "-s9",
  };
  int n = 0;
  for (const std::string& input : inputs) {
    seeds.Write("sound_fuzz", "options-" + std::to_string(n++), Bytes(input.begin(), input.end()));
  }
}

// No length prefix here, as script_fuzz parses its whole input as text. The visit's waits add up
// to 4900 ms, below the 20000 ms above which that target skips running the host. The added lines
// bring in a comment, a blank line, mixed case, a hexadecimal key, a non-ASCII key and coordinates
// off the screen.
void ScriptSeeds(Seeds& seeds) {
  const std::string all = std::string(kVisit) +
                          "# a comment\n\nKEY Enter\nkey f10\nkey 0x1b\nkey я\ndown middle\nup middle\n"
                          "move -5 9999\nsnap some name\n";
  seeds.Write("script_fuzz", "visit", Bytes(all.begin(), all.end()));
}

void GraphicsSeeds(Seeds& seeds) {
  // Head: width, lastRow, x, y, packedSize; then the sprite's data.
  const Bytes& bank = variants::SmallExploded(authoring::kSpriteBankEntry);
  // The fixed-size view requires the bank to be at least kSpriteIndexSize bytes long.
  const dovrel::format::SpriteIndex index = dovrel::format::ParseSpriteIndex(
      std::span<const uint8_t>(bank).first<dovrel::format::kSpriteIndexSize>());
  // Sprites are numbered from 1 but the index arrays start at 0, hence s - 1 below.
  for (const int s : {1, 13, 18}) {
    const size_t i = static_cast<size_t>(s - 1);
    Bytes head(10, 0);
    format::WriteU16(head, 0, index.spriteWidth[i]);
    format::WriteU16(head, 2, index.lastRow[i]);
    format::WriteU16(head, 4, s == 18 ? 230 : 213);
    format::WriteU16(head, 6, s == 18 ? 445 : 118);
    format::WriteU16(head, 8, index.packedSize[i]);
    // Sprite offsets count from the end of the index, so offset 0 is the first byte after it.
    const auto from =
        bank.begin() + static_cast<std::ptrdiff_t>(dovrel::format::kSpriteIndexSize + index.spriteOffset[i]);
    // Clipped to the bank's end: with a packed size of 500 and 300 bytes left, 300 are copied
    // while the head still says 500.
    const Bytes data(from, from + std::min<std::ptrdiff_t>(index.packedSize[i], bank.end() - from));
    seeds.Write("graphics_fuzz", "sprite-" + std::to_string(s), Cat({head, data}));
  }
}

}  // namespace

// Exits with 2 unless exactly one argument, the folder, is given. The makers do not depend on each
// other's order, but the count must be read after the last of them.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  Seeds seeds{std::filesystem::path(argv[1])};
  ExplodeSeeds(seeds);
  LoaderSeeds(seeds);
  MagazineSeeds(seeds);
  StoreSeeds(seeds);
  SoundSeeds(seeds);
  ScriptSeeds(seeds);
  GraphicsSeeds(seeds);
  std::printf("%d seeds in %s\n", seeds.Written(), argv[1]);
  return 0;
}
