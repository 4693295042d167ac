/*
 * Synthesises entries from a seeded generator: pictures are painted pixel by pixel behind a
 * palette, galleries and texts are filled with made-up words in fixed slots. Each Make function
 * creates one Random and hands it by reference to its helpers, which all draw from that single
 * sequence. Adding, dropping or reordering a draw therefore changes the content that follows it,
 * and with it the benchmark's input. Buffers start zeroed, and whatever the generators do not
 * write stays zero.
 */
#include "Corpus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "format/LittleEndian.h"
#include "format/ScreenLayout.h"

namespace dovrel::bench {
namespace {

constexpr int kWidth = format::kScreenWidth;
constexpr int kHeight = format::kScreenHeight;
constexpr size_t kPaletteSize = 768;

// splitmix64: tiny, fast and the same everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, bound).
  uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(Next() % bound); }
  // The shift leaves 53 bits, which a double holds exactly; dividing by 2^53 gives a value in [0,
  // 1), never 1 itself.
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }

 private:
  uint64_t state_;
};

// Limits to the palette's 6-bit range before the cast, which drops the fraction: 36.3 becomes 36.
uint8_t Clamp6(double v) {
  return static_cast<uint8_t>(std::clamp(v, 0.0, 63.0));
}

std::vector<uint8_t> Blank() {
  return std::vector<uint8_t>(kPaletteSize + size_t{kWidth} * kHeight, 0);
}

// No bounds check: callers keep x and y on the screen. Rows follow the palette top to bottom
// without padding.
uint8_t& Pixel(std::vector<uint8_t>& picture, int x, int y) {
  return picture[kPaletteSize + static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
}

void Cartoon(std::vector<uint8_t>& picture, Random& random) {
  for (size_t i = 0; i < kPaletteSize; ++i) {
    picture[i] = static_cast<uint8_t>(random.Below(64));
  }
  // Sky and ground.
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Five sky bands of 60 rows, indexes 16 to 20, above a ground of index 40. Shape colours
      // start at 64, so they never match the background.
      Pixel(picture, x, y) = y < 300 ? static_cast<uint8_t>(16 + y / 60) : 40;
    }
  }
  // Filled ellipses and boxes with a dark outline, as a drawing program makes them.
  for (int shape = 0; shape < 160; ++shape) {
    // Centres may lie near a border, so shapes can be cut off by it. Radii run from 10 to 99
    // across and 10 to 79 down; later shapes cover earlier ones.
    const int cx = static_cast<int>(random.Below(kWidth));
    const int cy = static_cast<int>(random.Below(kHeight));
    const int rx = 10 + static_cast<int>(random.Below(90));
    const int ry = 10 + static_cast<int>(random.Below(70));
    const uint8_t colour = static_cast<uint8_t>(64 + random.Below(150));
    const bool box = random.Below(2) == 0;
    const bool hatched = random.Below(3) == 0;
    const uint8_t second = static_cast<uint8_t>(64 + random.Below(150));
    for (int y = std::max(0, cy - ry - 1); y <= std::min(kHeight - 1, cy + ry + 1); ++y) {
      for (int x = std::max(0, cx - rx - 1); x <= std::min(kWidth - 1, cx + rx + 1); ++x) {
        const double dx = static_cast<double>(x - cx) / rx;
        const double dy = static_cast<double>(y - cy) / ry;
        // Distance scaled so that the outline lies at 1: the larger axis distance makes a box, the
        // Euclidean one an ellipse.
        const double r = box ? std::max(std::abs(dx), std::abs(dy)) : std::sqrt(dx * dx + dy * dy);
        if (r <= 1.0) {
          // The outline is two pixels thick along the shorter radius and thicker along the other.
          // With rx 50 and ry 10 it starts at r = 0.8: 2 pixels vertically, 10 horizontally.
          const bool edge = r > 1.0 - 2.0 / std::min(rx, ry);
          // The short circuit means only hatched shapes draw here, once for each covered pixel,
          // edge included. About a quarter of the inner pixels take the second colour.
          const bool alternate = hatched && random.Below(4) == 0;
          Pixel(picture, x, y) = edge ? uint8_t{1} : alternate ? second : colour;
        }
      }
    }
  }
}

void Gradient(std::vector<uint8_t>& picture, Random& random) {
  // A palette ramp, then a diagonal gradient dithered onto 128 levels
  // with Floyd-Steinberg error diffusion.
  for (size_t i = 0; i < 256; ++i) {
    // All three components stay within 6 bits: 0 to 63, 16 to 47, and 63 down to 0.
    picture[3 * i] = static_cast<uint8_t>(i / 4);
    picture[3 * i + 1] = static_cast<uint8_t>(i / 8 + 16);
    picture[3 * i + 2] = static_cast<uint8_t>(63 - i / 4);
  }
  const double phase = random.Unit();
  // Two rows of carried error, each with a spare cell at both ends, so that writes at x - 1 = -1
  // and x + 1 = kWidth stay inside the buffer.
  std::vector<double> error(static_cast<size_t>(kWidth + 2) * 2, 0.0);
  for (int y = 0; y < kHeight; ++y) {
    // The rows swap roles by parity: what was below for row y is row for y + 1. The + 1 skips the
    // left spare cell.
    double* row = error.data() + static_cast<size_t>(y % 2) * (kWidth + 2) + 1;
    double* below = error.data() + static_cast<size_t>((y + 1) % 2) * (kWidth + 2) + 1;
    // Must come before the pixel loop: this row still holds the errors of the line before, already
    // used up.
    std::fill(below - 1, below + kWidth + 1, 0.0);
    for (int x = 0; x < kWidth; ++x) {
      // A sine wave scaled to 0..127, dimmed to 60 percent at the top, plus the error carried here
      // and noise of up to 5.5 levels either way.
      const double wanted = 127.0 * (0.5 + 0.5 * std::sin(x / 180.0 + y / 260.0 + 6.28 * phase)) *
                                (0.6 + 0.4 * static_cast<double>(y) / kHeight) +
                            row[x] + (random.Unit() - 0.5) * 11.0;
      const double level = std::clamp(std::round(wanted), 0.0, 127.0);
      const double e = wanted - level;
      // The shares 7, 3, 5 and 1 sixteenths add up to the whole error, so none is lost except in
      // the spare cells.
      row[x + 1] += e * 7 / 16;
      below[x - 1] += e * 3 / 16;
      below[x] += e * 5 / 16;
      below[x + 1] += e * 1 / 16;
      // Spreads the 128 levels over the 256 palette entries: 0 stays 0, 1 becomes 2, 64 becomes
      // 128 and 127 becomes 255.
      Pixel(picture, x, y) = static_cast<uint8_t>(level * 255.0 / 127.0);
    }
  }
}

void Dithered(std::vector<uint8_t>& picture, Random& random) {
  // A grey ramp of all 256 entries, and a gradient that climbs it once
  // from corner to corner; each pixel takes the level below or above its
  // value at random (weighted by how near it is), plus a level of noise.
  for (size_t i = 0; i < 256; ++i) {
    picture[3 * i] = picture[3 * i + 1] = picture[3 * i + 2] = static_cast<uint8_t>(i / 4);
  }
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The weights add up to 1, so the value is 0 in the top left corner and 255 in the bottom
      // right.
      const double value = 255.0 * (0.7 * x / (kWidth - 1) + 0.3 * y / (kHeight - 1));
      // A value of 100.25 becomes 100 three times in four and 101 otherwise; then -1, 0 or +1 is
      // added.
      const double level = std::floor(value + random.Unit()) + static_cast<double>(random.Below(3)) - 1.0;
      // Near the two corners the noise can reach below 0 or above 255, which the cast could not
      // represent.
      Pixel(picture, x, y) = static_cast<uint8_t>(std::clamp(level, 0.0, 255.0));
    }
  }
}

void Photo(std::vector<uint8_t>& picture, Random& random) {
  for (size_t i = 0; i < 256; ++i) {
    const double v = static_cast<double>(i) / 255.0;
    // The exponents lift the first component and lower the third while both ends stay put: entry
    // 128 becomes 36, 31, 25.
    picture[3 * i] = Clamp6(63 * std::pow(v, 0.8));
    picture[3 * i + 1] = Clamp6(63 * v);
    picture[3 * i + 2] = Clamp6(63 * std::pow(v, 1.3));
  }
  // Value noise of a few octaves for the shapes, fine noise for the grain.
  constexpr int kGrid = 17;
  std::array<std::array<double, kGrid * kGrid>, 3> lattice{};
  for (auto& octave : lattice) {
    for (double& v : octave) {
      v = random.Unit();
    }
  }
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      double value = 0;
      double weight = 0.5;
      int cell = 160;
      for (const auto& octave : lattice) {
        // Cells are 160, 40 and 10 pixels wide for the three octaves, with weights 0.5, 0.25 and
        // 0.125.
        const double fx = static_cast<double>(x) / cell;
        const double fy = static_cast<double>(y) / cell;
        // Keeps ix at 15 or less, so that ix + 1 still falls in the 17-wide lattice. Only the
        // finest octave wraps: x = 639 lies in cell 63, which becomes 15.
        const int ix = static_cast<int>(fx) % (kGrid - 1);
        const int iy = static_cast<int>(fy) % (kGrid - 1);
        const double tx = fx - std::floor(fx);
        const double ty = fy - std::floor(fy);
        auto at = [&](int gx, int gy) {
          return octave[static_cast<size_t>(gy) * kGrid + static_cast<size_t>(gx)];
        };
        // Bilinear blend of the cell's four corners: along x on both edges, then along y.
        const double top = at(ix, iy) * (1 - tx) + at(ix + 1, iy) * tx;
        const double bottom = at(ix, iy + 1) * (1 - tx) + at(ix + 1, iy + 1) * tx;
        value += weight * (top * (1 - ty) + bottom * ty);
        weight /= 2;
        cell /= 4;
      }
      const double grain = (random.Unit() - 0.5) * 13.5;
      // 0.875 is the sum of the weights, so the division brings the noise back to 0..1. The grain
      // can push it past either end, hence the clamp.
      Pixel(picture, x, y) = static_cast<uint8_t>(std::clamp(value / 0.875 * 255.0 + grain, 0.0, 255.0));
    }
  }
}

// Russian-looking words in code page 866, from a fixed stock of syllables.
class RussianText {
 public:
  // Builds a stock of 2000 words of one to three syllables. This uses up draws from the caller's
  // generator, so it must happen before any line is made.
  explicit RussianText(Random& random) : random_(random) {
    static constexpr std::array<std::string_view, 24> kSyllables = {
        "\xAF\xE0\xA8",  // при
        "\xA2\xAE",      // во
        "\xE1\xE2\xA0",  // ста
        "\xAD\xAE",      // но
        "\xAA\xAE",      // ко
        "\xE0\xA0",      // ра
        "\xAB\xA8",      // ли
        "\xE2\xA5",      // те
        "\xAC\xA5",      // ме
        "\xA4\xAE",      // до
        "\xAF\xAE",      // по
        "\xE1\xAA\xA2",  // скв
        "\xAE\xAB",      // ол
        "\xA6\xE3\xE0",  // жур
        "\xAD\xA0\xAB",  // нал
        "\xA2\xEB",      // вы
        "\xAF\xE3\xE1",  // пус
        "\xAA\xA0\xE2",  // кат
        "\xE0\xA8\xAD",  // рин
        "\xAC\xE3",      // му
        "\xA7\xEB",      // зы
        "\xA8\xA9",      // ий
        "\xAE\xA3\xAE",  // ого
        "\xA5\xAC",      // ем
    };
    for (size_t w = 0; w < words_.size(); ++w) {
      std::string word;
      const uint32_t parts = 1 + random_.Below(3);
      for (uint32_t p = 0; p < parts; ++p) {
        word += kSyllables[random_.Below(kSyllables.size())];
      }
      words_[w] = word;
    }
  }

  // One line of at most `width` characters.
  std::string Line(size_t width) {
    // Each pass appends a word or returns, and a word has at least two bytes, so the loop ends.
    // One byte is one character in this code page.
    std::string line;
    for (;;) {
      // Low ranks are much more frequent, as in real text.
      const uint32_t rank =
          random_.Below(100) * random_.Below(100) * static_cast<uint32_t>(words_.size()) / 10000;
      // A copy, so that capitals and punctuation do not alter the stock. The highest rank is 99 *
      // 99 * 2000 / 10000 = 1960, inside the array.
      std::string word = words_[rank];
      if (line.empty() && !word.empty()) {
        // Capitalise: а-п are A0-AF, р-я E0-EF; А-Я are 80-9F.
        const auto c = static_cast<uint8_t>(word[0]);
        // Closes the gap between the two lower-case ranges: 0xAF becomes 0x8F and 0xE0 becomes
        // 0x90.
        word[0] = static_cast<char>(c >= 0xE0 ? c - 0x50 : c - 0x20);
      }
      const uint32_t punct = random_.Below(12);
      if (punct == 0) {
        word += ",";
      } else if (punct == 1) {
        word += ".";
      }
      // Counts a space even before the first word. The word that does not fit is dropped, though
      // its draws are spent.
      if (line.size() + word.size() + 1 > width) {
        return line;
      }
      if (!line.empty()) {
        line += ' ';
      }
      line += word;
    }
  }

 private:
  // Shared with the caller, whose own draws interleave with these; it must outlive this object.
  Random& random_;
  std::array<std::string, 2000> words_;
};

// Writes a length byte followed by the characters, cut to slotSize - 1. The rest of the slot is
// left as it was, and the caller guarantees that the slot lies inside bytes.
void PutSlot(std::vector<uint8_t>& bytes, size_t at, size_t slotSize, const std::string& line) {
  const size_t length = std::min(line.size(), slotSize - 1);
  bytes[at] = static_cast<uint8_t>(length);
  std::copy_n(line.begin(), length, bytes.begin() + static_cast<std::ptrdiff_t>(at + 1));
}

}  // namespace

std::vector<uint8_t> MakePicture(PictureKind kind, uint32_t seed) {
  // Gives the kinds of one seed different starting states: seed 1 yields 3 for kCartoon and 5 for
  // kPhoto.
  Random random(seed * 3 + static_cast<uint32_t>(kind));
  std::vector<uint8_t> picture = Blank();
  switch (kind) {
    case PictureKind::kCartoon:
      Cartoon(picture, random);
      break;
    case PictureKind::kGradient:
      Gradient(picture, random);
      break;
    case PictureKind::kPhoto:
      Photo(picture, random);
      break;
    case PictureKind::kDithered:
      Dithered(picture, random);
      break;
  }
  return picture;
}

std::vector<uint8_t> MakeGallery(uint32_t seed) {
  // 32 bytes of header plus 16 * 30 slots of 86 bytes.
  constexpr size_t kSize = 41312;
  constexpr size_t kSlot = 86;
  constexpr uint32_t kPages = 30;
  constexpr uint32_t kLines = 16;
  Random random(seed * 7 + 100);
  RussianText text(random);
  std::vector<uint8_t> gallery(kSize, 0);
  const uint32_t pageCount = 12 + random.Below(kPages - 12 + 1);
  format::WriteU16(gallery, 0, static_cast<uint16_t>(pageCount));
  for (uint32_t page = 1; page <= pageCount; ++page) {
    const uint32_t lineCount = 6 + random.Below(kLines - 6 + 1);
    // Counts occupy bytes 2 to 31 for pages 1 to 30, right up to the first slot at 32.
    gallery[1 + page] = static_cast<uint8_t>(lineCount);
    for (uint32_t line = 1; line <= lineCount; ++line) {
      PutSlot(gallery, 32 + 2580 * (line - 1) + kSlot * (page - 1), kSlot, text.Line(40 + random.Below(46)));
    }
  }
  return gallery;
}

std::vector<uint8_t> MakeTextEntry(uint32_t seed, size_t blockCount) {
  constexpr size_t kHeader = 18;
  constexpr size_t kBlock = 998;
  constexpr size_t kSlot = 81;
  Random random(seed * 11 + 200);
  RussianText text(random);
  blockCount = std::min<size_t>(blockCount, 4000);  // keeps the size in range of the 32-bit tags
  // The extra block is the terminator; the loop below never reaches it, so it stays zero.
  std::vector<uint8_t> entry(kHeader + kBlock * (blockCount + 1), 0);
  // One to four pages: 0 blocks give 1, 25 give 3, 40 give 4. Four tags after the count fill the
  // 18-byte header exactly.
  const uint32_t pageCount = static_cast<uint32_t>(std::min<size_t>(4, 1 + blockCount / 10));
  format::WriteU16(entry, 0, static_cast<uint16_t>(pageCount));
  auto tagOf = [](size_t block) { return static_cast<uint32_t>(0x1000 + 17 * block); };
  for (uint32_t page = 0; page < pageCount; ++page) {
    // Pages start at evenly spread blocks: 0, 10, 20 and 30 of 40.
    format::WriteU32(entry, 2 + 4 * page, tagOf(page * blockCount / pageCount));
  }
  for (size_t b = 0; b < blockCount; ++b) {
    const size_t at = kHeader + kBlock * b;
    PutSlot(entry, at, kSlot, text.Line(60 + random.Below(21)));
    const uint32_t lines = 1 + random.Below(10);
    // Slot 0 holds the heading line and slot 1 stays empty; text fills slots 2 to 11 at most, the
    // last of the twelve.
    for (uint32_t s = 2; s < 2 + lines; ++s) {
      PutSlot(entry, at + kSlot * s, kSlot, text.Line(50 + random.Below(31)));
      if (random.Below(4) == 0) {
        // The link for slot s is at 972 + 2 * (s - 1), just past the slots. Slot 11 ends at 994,
        // where the tag begins.
        format::WriteU16(entry, at + 972 + 2 * (s - 1), static_cast<uint16_t>(1 + random.Below(100)));
      }
    }
    // Sets the link of slot 2 whatever the loop drew, so every block has at least one.
    format::WriteU16(entry, at + 972 + 2, static_cast<uint16_t>(1 + random.Below(100)));
    // Names the following block, the last one naming the terminator. With 40 blocks, block 9 ends
    // in 4096 + 170 = 4266, the header's tag for the second page.
    format::WriteU32(entry, at + 994, tagOf(b + 1));
  }
  return entry;
}

// The names become part of the benchmark names, and the order here is the order of registration.
std::vector<CorpusItem> MakeCorpus() {
  std::vector<CorpusItem> corpus;
  corpus.push_back({"cartoon", MakePicture(PictureKind::kCartoon)});
  corpus.push_back({"gradient", MakePicture(PictureKind::kGradient)});
  corpus.push_back({"photo", MakePicture(PictureKind::kPhoto)});
  corpus.push_back({"dithered", MakePicture(PictureKind::kDithered)});
  corpus.push_back({"gallery", MakeGallery()});
  corpus.push_back({"text", MakeTextEntry()});
  return corpus;
}

}  // namespace dovrel::bench
