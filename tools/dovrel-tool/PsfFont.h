#pragma once
// Linux console fonts (PSF1 and PSF2, gzip-compressed or not) turned into
// the magazine's raw font: for each code page 866 code, the glyph that the
// font's Unicode table gives for the code's character.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dovrel::tool {

struct PsfImport {
  std::array<uint8_t, 4096> font{};  // 256 glyphs × 16 rows, bit 7 leftmost
  std::vector<int> missing;          // codes the font has no glyph for (left blank)
  bool hadUnicodeTable = false;      // without one, glyph c is taken for code c
  std::string error;                 // set when the file is not a usable font
};

// Reads a PSF font from its file bytes (already decompressed).
PsfImport ImportPsf(const std::vector<uint8_t>& bytes);
// Reads a file, gunzipping it if it is gzip-compressed; nullopt and a
// message on failure.
std::optional<std::vector<uint8_t>> ReadMaybeGzip(const std::string& path, std::string& error);

}  // namespace dovrel::tool
