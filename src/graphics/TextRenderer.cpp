/*
 * Draws 8 × 16 text into the host's frame buffer from a table that BuildFont has to fill first;
 * until then it is zeroed and cells come out as paper alone. DrawText and ShownText both go
 * through WalkText, which splits a string into escapes and drawn characters, so the screen and the
 * returned text agree on where a string stops. DrawGlyph then steps a linear address through one
 * cell.
 */
#include "graphics/TextRenderer.h"

#include <optional>

#include "graphics/Screen.h"

namespace dovrel::graphics {

namespace {

constexpr uint8_t kInkByte = 0xFF;
constexpr size_t kEscapeLength = 5;  // "@X" and three characters

// Letters count only in base 16, so the escape characters "01F" without a "$" fail at F and give
// ink 0.
std::optional<uint32_t> DigitValue(char c, uint32_t base) {
  uint32_t value = 0;
  if (c >= '0' && c <= '9') {
    value = static_cast<uint32_t>(c - '0');
  } else if (base == 16 && c >= 'A' && c <= 'F') {
    value = static_cast<uint32_t>(c - 'A') + 10;
  } else if (base == 16 && c >= 'a' && c <= 'f') {
    value = static_cast<uint32_t>(c - 'a') + 10;
  } else {
    return std::nullopt;
  }
  return value;
}

}  // namespace

void TextRenderer::BuildFont(RawFont rawFont) {
  for (uint32_t code = 0; code < 256; ++code) {
    ExpandGlyph(static_cast<uint8_t>(code), rawFont);
  }
}

void TextRenderer::ExpandGlyph(uint8_t code, RawFont rawFont) {
  for (uint32_t row = 0; row < kGlyphHeight; ++row) {
    const uint8_t bits = rawFont[code * kGlyphHeight + row];
    for (uint32_t k = 0; k < kGlyphWidth; ++k) {
      const bool ink = ((bits >> (7 - k)) & 1U) != 0;
      // A glyph takes 16 × 8 = 128 bytes: code 65 starts at 8320, and its row 2, pixel 3 is byte
      // 8320 + 16 + 3 = 8339.
      expandedFont_[code * 128U + row * kGlyphWidth + k] = ink ? kInkByte : uint8_t{0};
    }
  }
}

void TextRenderer::DrawGlyph(uint8_t code, uint16_t x, uint16_t y, uint8_t ink, uint8_t paper) {
  host::FrameBuffer& frame = host_.Frame();
  uint32_t address = LinearAddress(x, y);
  const uint8_t* glyph = expandedFont_.data() + code * 128U;
  for (uint32_t row = 0; row < kGlyphHeight; ++row) {
    for (uint32_t k = 0; k < kGlyphWidth; ++k) {
      const uint8_t colour = glyph[row * kGlyphWidth + k] == kInkByte ? ink : paper;
      if (colour != 0) {
        frame.Put(address, colour);
      }
      ++address;
    }
    // The inner loop has already moved 8 pixels on, so 632 more reach the same column one row
    // down.
    address += kScreenWidth - kGlyphWidth;
  }
}

namespace {

// Walks `text` as DrawText reads it: `ink` for each escape's three
// characters, `glyph` for each character drawn.
template <typename Ink, typename Glyph>
void WalkText(std::string_view text, Ink ink, Glyph glyph) {
  // The cut comes before escapes are looked for, so their characters count towards the 255; an
  // escape starting at index 251 loses its last one and ends the text.
  const std::string_view s = text.substr(0, kMaxTextLength);
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '@' && i + 1 < s.size() && s[i + 1] == 'X') {
      if (i + kEscapeLength > s.size()) {
        return;  // an escape cut short ends the text
      }
      ink(s.substr(i + 2, 3));
      i += kEscapeLength;
      continue;
    }
    glyph(s[i]);
    ++i;
  }
}

}  // namespace

void TextRenderer::DrawText(std::string_view text, uint16_t x, uint16_t y, uint8_t ink, uint8_t paper) {
  uint32_t pen = x;
  // Both lambdas hold `ink` by reference, so an escape recolours the glyphs after it.
  WalkText(
      text, [&ink](std::string_view escape) { ink = EscapeInk(escape); },
      [&](char c) {
        // The pen is 16-bit, as the caller's x is; past the right edge the cell
        // wraps onto the next rows and the frame buffer drops what falls off.
        DrawGlyph(static_cast<uint8_t>(c), static_cast<uint16_t>(pen), y, ink, paper);
        pen += kGlyphWidth;
      });
}

std::string TextRenderer::ShownText(std::string_view text) {
  std::string shown;
  WalkText(
      text, [](std::string_view) {}, [&shown](char c) { shown += c; });
  return shown;
}

uint8_t TextRenderer::EscapeInk(std::string_view threeCharacters) {
  std::string_view s = threeCharacters;
  while (!s.empty() && s.front() == ' ') {
    s.remove_prefix(1);
  }
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  uint32_t base = 10;
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  }
  // Blanks, a bare sign or a bare "$" leave no digits.
  if (s.empty()) {
    return 0;
  }
  uint32_t value = 0;
  for (const char c : s) {
    const std::optional<uint32_t> digit = DigitValue(c, base);
    if (!digit) {
      return 0;
    }
    // "300" grows 3, 30, 300 and ends as ink 44; " -1" is negated to FFFFFFFFh and ends as 255.
    value = value * base + *digit;
  }
  // The low 8 bits of the two's-complement value.
  return static_cast<uint8_t>(negative ? 0U - value : value);
}

}  // namespace dovrel::graphics
