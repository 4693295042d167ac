/*
 * Makes test data by arithmetic on entry numbers and coordinates, so the issue's content is the
 * same on each run and a wrong entry can be told from the right one. SmallIssue assembles it,
 * drawing sprites with MakeSprite, encoding its text lines through Text and leaving the plain link
 * lists to SectionList. TempDir and WriteBytes deal with the disk and know nothing of the issue.
 */
#include "support/IssueFixtures.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "codec/Cp866.h"

namespace dovrel::testing {

namespace {

std::string Text(const std::string& utf8) {
  return codec::Cp866(utf8);
}

// The seed shifts all colours by 29 a step. The border is two columns at each side and the top
// row, not the bottom one. Zeros occur inside as well: seed 17 at x 32, y 25 gives 14 + 5 + 493 =
// 512, which wraps to 0.
authoring::Sprite MakeSprite(uint16_t width, uint32_t rows, bool transparent, int seed) {
  authoring::Sprite sprite;
  sprite.width = width;
  sprite.rows = rows;
  sprite.transparent = transparent;
  sprite.pixels.resize(size_t{width} * rows);
  for (uint32_t y = 0; y < rows; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Bands of colour with a transparent border; values from C0h up
      // appear too, which the coder must always write as runs.
      const bool border = transparent && (x < 2 || y < 1 || x + 2 >= width);
      sprite.pixels[size_t{y} * width + x] =
          border ? 0 : static_cast<uint8_t>(((x / 16) * 7 + y / 5 + static_cast<uint32_t>(seed) * 29) % 256);
    }
  }
  return sprite;
}

}  // namespace

TempDir::TempDir() {
  // The process id keeps test programs running at once apart, the shared counter the objects
  // within one.
  static std::atomic<uint32_t> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("dovrel-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // An earlier process with the same id may have left its folder behind.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The overload with an error code does not throw on a failed removal, which in a destructor
  // would end the program.
  std::filesystem::remove_all(path_, ignored);
}

void WriteBytes(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // This also catches a failed open, since the stream then stays failed and write does nothing.
  if (!out) {
    throw std::runtime_error("cannot write " + file.string());
  }
}

authoring::IssueContent SmallIssue() {
  authoring::IssueContent issue;
  for (size_t i = 0; i < issue.font.size(); ++i) {
    // i * 37 alone would repeat every 256 bytes; i / 16 shifts each repeat, so byte 0 is 0 but
    // byte 256 is 16.
    issue.font[i] = static_cast<uint8_t>(i * 37 + i / 16);
  }

  for (int s = 1; s <= 12; ++s) {
    issue.sprites[static_cast<size_t>(s - 1)] = MakeSprite(640, 90, false, s);
  }
  for (int s = 13; s <= 17; ++s) {
    issue.sprites[static_cast<size_t>(s - 1)] = MakeSprite(static_cast<uint16_t>(100 + s), 40, true, s);
  }
  issue.sprites[17] = MakeSprite(150, 30, true, 18);
  issue.spriteIndexUnnamed = 0x1234;

  for (int n = 1; n <= 3; ++n) {
    authoring::Picture picture;
    for (size_t i = 0; i < picture.palette.size(); ++i) {
      // The modulus keeps each component within the 0 to 63 of a 6-bit DAC.
      picture.palette[i] = static_cast<uint8_t>((i + static_cast<size_t>(n) * 5) % 64);
    }
    for (size_t y = 0; y < authoring::kPictureHeight; ++y) {
      for (size_t x = 0; x < authoring::kPictureWidth; ++x) {
        picture.pixels[y * authoring::kPictureWidth + x] =
            static_cast<uint8_t>((x / 8 + y / 6) * static_cast<size_t>(n));
      }
    }
    issue.pictures.push_back(std::move(picture));
  }

  for (int g = 1; g <= 12; ++g) {
    authoring::Gallery gallery;
    // Odd galleries get two pages and even ones one, except gallery 12; page p has 4 + p lines, so
    // page counts and line counts both vary.
    const int pages = g == 12 ? 3 : 1 + g % 2;
    for (int p = 1; p <= pages; ++p) {
      authoring::GalleryPage page;
      for (int i = 1; i <= 4 + p; ++i) {
        page.lines.push_back(Text("Галерея " + std::to_string(g) + ", страница " + std::to_string(p) +
                                  ", строка " + std::to_string(i)));
      }
      gallery.pages.push_back(std::move(page));
    }
    issue.galleries.push_back(std::move(gallery));
  }

  authoring::TextEntry linked;
  for (int b = 1; b <= 4; ++b) {
    authoring::Paragraph paragraph;
    paragraph.lines = {Text("Абзац " + std::to_string(b)), Text("скрытая строка"), Text("ссылка на галерею"),
                       Text("ещё одна")};
    // Paragraphs 1 to 4 link to galleries 1 to 4 here and 5 to 8 below, so no target repeats
    // within this text.
    paragraph.links[1] = static_cast<uint16_t>(b);
    paragraph.links[2] = static_cast<uint16_t>(b + 4);
    paragraph.newPage = b == 3;
    linked.paragraphs.push_back(std::move(paragraph));
  }
  issue.texts.push_back(std::move(linked));
  for (int t = 2; t <= 3; ++t) {
    issue.texts.push_back(SectionList(
        t, [t](int e) { return Text("Раздел " + std::to_string(t) + ", статья " + std::to_string(e)); }));
  }
  issue.textLeft = {300, 10, 10};
  issue.textTop = {102, 85, 85};
  return issue;
}

// Titles are stored as returned, so the callback must encode them itself. Links run from t + 1 to
// t + 5; with SmallIssue's 12 galleries, t may be at most 7.
authoring::TextEntry SectionList(int t, const std::function<std::string(int e)>& title) {
  authoring::TextEntry list;
  for (int e = 1; e <= 5; ++e) {
    authoring::Paragraph entry;
    entry.lines = {title(e)};
    entry.links[1] = static_cast<uint16_t>(e + t);
    list.paragraphs.push_back(std::move(entry));
  }
  return list;
}

}  // namespace dovrel::testing
