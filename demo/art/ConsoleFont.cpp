/*
 * Loads an 8 x 16 bitmap font and draws text with it, either bit for bit or as smooth enlarged
 * lettering. Load checks the header and keeps 256 glyphs in one flat array. Text then passes
 * through ToCp866, whose result has one byte per character, and each byte picks a glyph that Ink
 * tests pixel by pixel. Draw blends those pixels directly, while Lettering enlarges the whole line
 * first and samples it into a Mask.
 */
#include "ConsoleFont.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "codec/Cp866.h"

namespace dovrel::demo::art {

namespace {

// zlib's gzread passes data without a gzip header through unchanged, so plain and compressed fonts
// share this path.
std::vector<uint8_t> ReadGzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    throw std::runtime_error(path + ": cannot open the font");
  }
  std::vector<uint8_t> bytes;
  std::array<uint8_t, 4096> chunk{};
  for (;;) {
    const int got = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()));
    if (got < 0) {
      // The handle has no owner to release it, so it must be closed by hand before throwing.
      gzclose(file);
      throw std::runtime_error(path + ": the font file is damaged");
    }
    if (got == 0) {
      break;
    }
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
  }
  gzclose(file);
  return bytes;
}

// Reads a little-endian number whatever the host's byte order. The caller must make sure that four
// bytes exist at the offset.
uint32_t Word32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

}  // namespace

// Throws instead of substituting a character, so everything that measures or draws text here fails
// on unsupported input.
std::string ToCp866(std::string_view utf8) {
  const auto converted = codec::Utf8ToCp866(utf8);
  if (!converted) {
    throw std::runtime_error("text has a character code page 866 cannot hold: " + std::string(utf8));
  }
  return *converted;
}

ConsoleFont ConsoleFont::Load(const std::string& path) {
  const std::vector<uint8_t> file = ReadGzip(path);
  size_t glyphs = 0;
  size_t offset = 0;
  if (file.size() >= 4 && file[0] == 0x36 && file[1] == 0x04) {
    // PSF1: mode byte, glyph height.
    glyphs = (file[2] & 1) != 0 ? 512 : 256;
    offset = 4;
    if (file[3] != kHeight) {
      throw std::runtime_error(path + ": the font is not 16 pixels high");
    }
  } else if (file.size() >= 32 && Word32(file, 0) == 0x864AB572U) {
    // The glyphs start where the header says, not at a fixed place. The height is compared twice
    // below because the first field is the bytes per glyph, which equals the height when a row of
    // 8 pixels fills one byte.
    offset = Word32(file, 8);
    glyphs = Word32(file, 16);
    if (Word32(file, 20) != kHeight || Word32(file, 24) != kHeight || Word32(file, 28) != kWidth) {
      throw std::runtime_error(path + ": the font is not 8 x 16");
    }
  } else {
    throw std::runtime_error(path + ": not a PSF console font");
  }
  // The glyphs are taken in their stored order: the console font for code
  // page 866 keeps its glyphs in that code page's order.
  if (glyphs < 256 || file.size() < offset + kBytes) {
    // The declared count and the real length are both tested, so the copy below cannot run past
    // the data. With the 4-byte header the file needs at least 4 + 4096 = 4100 bytes.
    throw std::runtime_error(path + ": the font holds fewer than 256 glyphs");
  }
  ConsoleFont font;
  // Only the first 256 glyphs are kept, even from a font of 512.
  std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), kBytes, font.bytes_.begin());
  return font;
}

bool ConsoleFont::Ink(unsigned char code, int x, int y) const {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) {
    return false;
  }
  // Bit 7 is the leftmost pixel, so x = 0 shifts by 7 and x = 7 by none.
  return ((Row(code, y) >> (7 - x)) & 1) != 0;
}

int ConsoleFont::TextWidth(std::string_view utf8) {
  // Counted after conversion: five Cyrillic letters are ten bytes of UTF-8 but five cells, 40
  // pixels.
  return static_cast<int>(ToCp866(utf8).size()) * kWidth;
}

void ConsoleFont::Draw(Canvas& canvas, int x, int y, std::string_view utf8, Rgb colour, float opacity) const {
  const std::string text = ToCp866(utf8);
  for (size_t i = 0; i < text.size(); ++i) {
    const auto code = static_cast<unsigned char>(text[i]);
    for (int r = 0; r < kHeight; ++r) {
      for (int c = 0; c < kWidth; ++c) {
        if (Ink(code, c, r)) {
          canvas.Blend(x + static_cast<int>(i) * kWidth + c, y + r, colour, opacity);
        }
      }
    }
  }
}

namespace {

// One step of the Scale2x (EPX) enlargement of a bitmap: each pixel becomes
// four, and a corner takes its neighbours' value where two of them agree, so
// stair steps turn into clean diagonals.
std::vector<uint8_t> Scale2x(const std::vector<uint8_t>& in, int width, int height) {
  std::vector<uint8_t> out(in.size() * 4);
  auto at = [&](int x, int y) -> uint8_t {
    // Outside the bitmap the nearest edge pixel is repeated, so a border pixel counts as its own
    // missing neighbour.
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return in[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  };
  const auto w2 = static_cast<size_t>(width) * 2;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t p = at(x, y);
      const uint8_t a = at(x, y - 1);
      const uint8_t b = at(x + 1, y);
      const uint8_t c = at(x - 1, y);
      const uint8_t d = at(x, y + 1);
      const size_t top = static_cast<size_t>(2 * y) * w2 + static_cast<size_t>(2 * x);
      // With a above, b right, c left and d below: if a and c are 1 and p, b and d are 0, only the
      // top left corner becomes 1, which fills the notch of a stair step. The inequalities leave
      // straight edges and flat areas as they were.
      out[top] = (c == a && c != d && a != b) ? a : p;
      out[top + 1] = (a == b && a != c && b != d) ? b : p;
      out[top + w2] = (d == c && d != b && c != a) ? c : p;
      out[top + w2 + 1] = (b == d && b != a && d != c) ? d : p;
    }
  }
  return out;
}

}  // namespace

Mask ConsoleFont::Lettering(std::string_view utf8, float cellWidth, float cellHeight, int pad,
                            float weight) const {
  const std::string text = ToCp866(utf8);
  // The whole line as one bitmap with a blank border, so that enlargement
  // and interpolation run across glyphs.
  constexpr int kBorder = 1;
  // Eight characters make 66 x 18 pixels with the border, and 528 x 144 after the three
  // enlargements.
  int columns = static_cast<int>(text.size()) * kWidth + 2 * kBorder;
  int rows = kHeight + 2 * kBorder;
  std::vector<uint8_t> bitmap(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0);
  for (size_t i = 0; i < text.size(); ++i) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (Ink(static_cast<unsigned char>(text[i]), x, y)) {
          bitmap[static_cast<size_t>(y + kBorder) * static_cast<size_t>(columns) + i * kWidth +
                 static_cast<size_t>(x + kBorder)] = 1;
        }
      }
    }
  }
  constexpr int kSteps = 3;  // 8 times larger
  for (int step = 0; step < kSteps; ++step) {
    bitmap = Scale2x(bitmap, columns, rows);
    // Doubled after the call, since Scale2x expects the size of its input.
    columns *= 2;
    rows *= 2;
  }
  constexpr float kFactor = 1 << kSteps;
  auto bit = [&](int bx, int by) -> float {
    if (bx < 0 || by < 0 || bx >= columns || by >= rows) {
      return 0;
    }
    return bitmap[static_cast<size_t>(by) * static_cast<size_t>(columns) + static_cast<size_t>(bx)];
  };
  // Output pixels per enlarged bitmap pixel.
  const float scaleX = cellWidth / kWidth / kFactor;
  // A cell 32 pixels high gives 32 / 16 / 8 = 0.25, so four enlarged rows fall on one output row.
  const float scaleY = cellHeight / kHeight / kFactor;
  const int width = static_cast<int>(std::ceil(cellWidth * static_cast<float>(text.size()))) + 2 * pad;
  const int height = static_cast<int>(std::ceil(cellHeight)) + 2 * pad;
  Mask mask(width, height);
  constexpr int kSamples = 4;  // supersampling for the anti-aliased edge
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float sum = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const float px = static_cast<float>(x - pad) + (static_cast<float>(sx) + 0.5F) / kSamples;
          const float py = static_cast<float>(y - pad) + (static_cast<float>(sy) + 0.5F) / kSamples;
          // Maps an output position into the enlarged bitmap, past its 8-pixel border, with half a
          // pixel taken off because values sit at pixel centres. The text's left edge, px = 0,
          // gives 7.5, midway between border and glyph.
          const float gx = px / scaleX + kBorder * kFactor - 0.5F;
          const float gy = py / scaleY + kBorder * kFactor - 0.5F;
          // Floor, not a cast: positions in the padding can be negative, and rounding toward zero
          // would put the fraction outside 0 to 1.
          const float fx = std::floor(gx);
          const float fy = std::floor(gy);
          const int ix = static_cast<int>(fx);
          const int iy = static_cast<int>(fy);
          const float tx = gx - fx;
          const float ty = gy - fy;
          const float top = bit(ix, iy) + (bit(ix + 1, iy) - bit(ix, iy)) * tx;
          const float bottom = bit(ix, iy + 1) + (bit(ix + 1, iy + 1) - bit(ix, iy + 1)) * tx;
          // Cutting the interpolated value at one half gives a sharp outline; the softness comes
          // from averaging, so 6 hits out of 16 give a coverage of 0.375.
          sum += top + (bottom - top) * ty >= 0.5F ? 1.0F : 0.0F;
        }
      }
      mask.At(x, y) = sum / (kSamples * kSamples);
    }
  }
  return weight > 0 ? Grow(mask, weight) : mask;
}

}  // namespace dovrel::demo::art
