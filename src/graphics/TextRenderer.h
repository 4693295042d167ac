#pragma once
// Text in the magazine's 8 × 16 font. The 1-bit font is expanded once into
// one byte per pixel (FFh ink, 00h paper) so that drawing is byte tests and
// byte writes. Every character takes an 8-pixel cell; there is no clipping,
// wrapping or control-code handling: the byte value is the glyph number.
// Colour 0 is never written: an ink or paper of 0 leaves the screen pixel.
//
// An ink escape "@X" + three characters changes the ink for the rest of the
// call: the three characters must be wholly a number (leading blanks, an
// optional sign, then decimal digits or "$" and hex digits); the ink is its
// low 8 bits, or 0 if they are not a number. An escape cut short by the end
// of the text ends the drawing.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/Host.h"

namespace dovrel::graphics {

inline constexpr uint32_t kRawFontBytes = 4096;        // 256 glyphs × 16 rows, bit 7 leftmost
inline constexpr uint32_t kExpandedFontBytes = 32768;  // 256 glyphs × 16 rows × 8 bytes
inline constexpr uint32_t kGlyphWidth = 8;
inline constexpr uint32_t kGlyphHeight = 16;
inline constexpr uint32_t kMaxTextLength = 255;

using RawFont = std::span<const uint8_t, kRawFontBytes>;
using ExpandedFontBytes = std::array<uint8_t, kExpandedFontBytes>;

class TextRenderer {
 public:
  explicit TextRenderer(host::Host& host) : host_(host) {}

  // Expands all 256 glyphs, code 0 first; the raw font may be freed after.
  void BuildFont(RawFont rawFont);
  // Fills glyph `code` of ExpandedFont from the raw font.
  void ExpandGlyph(uint8_t code, RawFont rawFont);
  [[nodiscard]] const ExpandedFontBytes& ExpandedFont() const { return expandedFont_; }

  // Glyph `code` in the 8 × 16 cell whose top-left pixel is (x, y).
  void DrawGlyph(uint8_t code, uint16_t x, uint16_t y, uint8_t ink, uint8_t paper);
  // Draws the characters of a length-prefixed code page 866 string (the
  // view holds the characters without the length byte; only the first 255
  // are drawn, as a length byte can count no more), first cell at (x, y).
  void DrawText(std::string_view text, uint16_t x, uint16_t y, uint8_t ink, uint8_t paper);

  // The ink an escape's three characters give: the low 8 bits of the
  // number, or 0 if they are not wholly a number.
  [[nodiscard]] static uint8_t EscapeInk(std::string_view threeCharacters);
  // The characters DrawText puts on the screen for `text`: escapes left
  // out, cut where DrawText stops.
  [[nodiscard]] static std::string ShownText(std::string_view text);

 private:
  host::Host& host_;
  ExpandedFontBytes expandedFont_{};
};

}  // namespace dovrel::graphics
