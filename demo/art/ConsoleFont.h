#pragma once
// The 8 × 16 console font the issue ships (a Linux PSF file, optionally
// gzip-compressed, its 256 glyphs in code page 866 order) and the lettering
// the pictures draw with it: text at its own size, and big titles whose
// glyphs are enlarged smoothly (Scale2x three times, so stair steps become
// clean diagonals, then interpolated and anti-aliased).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Raster.h"

namespace dovrel::demo::art {

class ConsoleFont {
 public:
  static constexpr int kWidth = 8;
  static constexpr int kHeight = 16;
  static constexpr size_t kBytes = 256 * kHeight;

  // Reads the font; throws std::runtime_error naming the file and the fault.
  static ConsoleFont Load(const std::string& path);

  // Row r of glyph `code`, bit 7 the leftmost pixel.
  [[nodiscard]] uint8_t Row(unsigned char code, int r) const {
    return bytes_[code * kHeight + static_cast<size_t>(r)];
  }
  [[nodiscard]] bool Ink(unsigned char code, int x, int y) const;
  [[nodiscard]] const std::array<uint8_t, kBytes>& Bytes() const { return bytes_; }

  // Text (UTF-8, converted to code page 866) as a coverage mask: each glyph
  // `cellWidth` × `cellHeight` pixels, `pad` empty pixels around; `weight`
  // (pixels) makes the strokes bolder.
  [[nodiscard]] Mask Lettering(std::string_view utf8, float cellWidth, float cellHeight, int pad,
                               float weight = 0) const;
  // Text at the font's own size (one pixel a bit), crisp, drawn in `colour`.
  void Draw(Canvas& canvas, int x, int y, std::string_view utf8, Rgb colour, float opacity = 1) const;
  // Width in pixels of the text at the font's own size.
  [[nodiscard]] static int TextWidth(std::string_view utf8);

 private:
  std::array<uint8_t, kBytes> bytes_{};
};

// Code page 866 bytes of a UTF-8 text the generator itself writes.
std::string ToCp866(std::string_view utf8);

}  // namespace dovrel::demo::art
