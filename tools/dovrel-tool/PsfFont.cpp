/*
 * Turns a Linux console font into 256 glyphs of 16 bytes, one glyph for each code page 866 code.
 * ImportPsf reads either header form into one PsfLayout, refuses sizes other than 8 x 16 and glyph
 * data that runs past the end, and then copies rows code by code. ReadUnicodeTable does no
 * checking of the layout itself, so it must run after those checks. ReadMaybeGzip comes before all
 * this in the flow: it yields the unpacked bytes that ImportPsf takes. Failures come back as text,
 * in PsfImport::error or in the error parameter.
 */
#include "PsfFont.h"

#include <unistd.h>
#include <zlib.h>

#include <map>

#include "codec/Cp866.h"
#include "codec/Escaped.h"
#include "codec/RegularFile.h"
#include "format/LittleEndian.h"

namespace dovrel::tool {
namespace {

// What both header forms are reduced to, so that the checks and the copying are written once.
// glyphsAt is a byte offset into the file.
struct PsfLayout {
  size_t glyphs = 0;
  size_t glyphBytes = 0;  // bytes a glyph
  size_t glyphsAt = 0;
  size_t width = 0;
  size_t height = 0;
  bool unicode = false;
  bool psf2 = false;
};

// Unicode table: glyph number for each code point (the first glyph wins).
std::map<char32_t, size_t> ReadUnicodeTable(const std::vector<uint8_t>& bytes, const PsfLayout& layout) {
  std::map<char32_t, size_t> table;
  // The table starts right after the last glyph. The sum stays within the file because ImportPsf
  // has already checked that all glyphs fit.
  size_t at = layout.glyphsAt + layout.glyphs * layout.glyphBytes;
  // Entries carry no glyph number; their order gives it. A table that ends early leaves the later
  // glyphs without a character.
  for (size_t glyph = 0; glyph < layout.glyphs && at < bytes.size(); ++glyph) {
    bool sequence = false;  // combining sequences after FFFEh name no single character
    if (layout.psf2) {
      // FFh ends a glyph's entry and FEh starts a sequence; neither byte occurs in UTF-8, so both
      // can be tested before decoding.
      while (at < bytes.size() && bytes[at] != 0xFF) {
        if (bytes[at] == 0xFE) {
          sequence = true;
          ++at;
          continue;
        }
        // One UTF-8 character.
        const uint8_t lead = bytes[at];
        // The lead byte gives the length, and 7Fh shifted right by it masks off the length bits.
        // For ☺, E2 98 BA: length 3, E2h & 0Fh = 2, then 2 → 98h → 263Ah.
        const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
        char32_t cp = length == 1 ? lead : static_cast<char32_t>(lead & (0x7FU >> length));
        for (size_t i = 1; i < length && at + i < bytes.size(); ++i) {
          cp = (cp << 6) | (bytes[at + i] & 0x3FU);
        }
        // This may step past the end when the last character is cut short; the loop conditions
        // then stop the reading.
        at += length;
        if (!sequence) {
          table.emplace(cp, glyph);
        }
      }
      ++at;
    } else {
      // PSF1 entries are 16-bit values, so two bytes must be left; a single odd byte at the end is
      // ignored.
      while (at + 1 < bytes.size()) {
        const uint16_t value = format::ReadU16(bytes, at);
        at += 2;
        if (value == 0xFFFF) {
          break;
        }
        // The flag stays set until the glyph's FFFFh, so every value after the first FFFEh is
        // skipped.
        if (value == 0xFFFE) {
          sequence = true;
        } else if (!sequence) {
          table.emplace(value, glyph);
        }
      }
    }
  }
  return table;
}

}  // namespace

PsfImport ImportPsf(const std::vector<uint8_t>& bytes) {
  PsfImport result;
  PsfLayout layout;
  if (bytes.size() >= 4 && bytes[0] == 0x36 && bytes[1] == 0x04) {
    layout.glyphs = (bytes[2] & 0x01) != 0 ? 512 : 256;
    // Either bit means that a Unicode table follows the glyphs.
    layout.unicode = (bytes[2] & 0x06) != 0;
    layout.height = bytes[3];
    layout.width = 8;
    // At 8 pixels wide a row is one byte, so a glyph has as many bytes as rows.
    layout.glyphBytes = layout.height;
    layout.glyphsAt = 4;
  } else if (bytes.size() >= 32 && format::ReadU32(bytes, 0) == 0x864AB572U) {
    layout.psf2 = true;
    // The header states its own size, so the glyphs are found even when it is longer than the 32
    // bytes read here.
    layout.glyphsAt = format::ReadU32(bytes, 8);
    layout.unicode = (format::ReadU32(bytes, 12) & 1) != 0;
    layout.glyphs = format::ReadU32(bytes, 16);
    layout.glyphBytes = format::ReadU32(bytes, 20);
    layout.height = format::ReadU32(bytes, 24);
    layout.width = format::ReadU32(bytes, 28);
  } else {
    result.error = "not a PSF console font (neither the PSF1 nor the PSF2 magic)";
    return result;
  }
  if (layout.width != 8 || layout.height != 16) {
    result.error = "glyphs of " + std::to_string(layout.width) + " x " + std::to_string(layout.height) +
                   " pixels; the magazine's font is 8 x 16 (try a *8x16* or *-16 font)";
    return result;
  }
  // The order matters: the first test rules out a zero divisor and the third keeps the subtraction
  // from wrapping. Dividing avoids an overflowing product. A PSF1 font of 256 glyphs needs 4 +
  // 4096 bytes; with 4099, 4095 / 16 = 255 < 256 and it is refused.
  if (layout.glyphBytes < 16 || layout.glyphs == 0 || layout.glyphsAt > bytes.size() ||
      (bytes.size() - layout.glyphsAt) / layout.glyphBytes < layout.glyphs) {
    result.error = "the font's glyphs are cut short";
    return result;
  }
  result.hadUnicodeTable = layout.unicode;
  const std::map<char32_t, size_t> table =
      layout.unicode ? ReadUnicodeTable(bytes, layout) : std::map<char32_t, size_t>{};
  for (int code = 0; code < 256; ++code) {
    std::optional<size_t> glyph;
    if (!layout.unicode) {
      // A PSF2 font may have fewer than 256 glyphs; the codes beyond them count as missing.
      if (static_cast<size_t>(code) < layout.glyphs) {
        glyph = static_cast<size_t>(code);
      }
    } else {
      const unsigned char byte = static_cast<unsigned char>(code);
      // The glyph form first (☺ for 01h), then the code's plain character;
      // the no-break space may borrow the space's glyph.
      for (const char32_t cp : {codec::Cp866ToUnicode(byte, codec::Controls::kGlyphs),
                                codec::Cp866ToUnicode(byte, codec::Controls::kAsIs),
                                byte == 0xFF ? char32_t{0x20} : char32_t{0xFFFF}}) {
        // The loop runs through all candidates, and !glyph keeps the earliest match. FFFFh fills
        // the third place for codes other than FFh; in a PSF1 table it is the end mark and so
        // never a key.
        if (const auto it = table.find(cp); it != table.end() && !glyph) {
          glyph = it->second;
        }
      }
    }
    if (!glyph) {
      if (code != 0) {
        result.missing.push_back(code);  // 00h is blank in the DOS font anyway
      }
      continue;
    }
    // Glyph numbers are below layout.glyphs and glyphBytes is at least 16, so all 16 rows lie in
    // the file. Glyph 65 of a PSF1 8 x 16 font starts at 4 + 65 * 16 = 1044.
    const size_t at = layout.glyphsAt + *glyph * layout.glyphBytes;
    for (size_t row = 0; row < 16; ++row) {
      result.font[static_cast<size_t>(code) * 16 + row] = bytes[at + row];
    }
  }
  return result;
}

std::optional<std::vector<uint8_t>> ReadMaybeGzip(const std::string& path, std::string& error) {
  // gzread reads plain files as they are, so one path serves both.
  // Opened as a regular file first: a FIFO or device is refused, and a
  // failure comes with its reason.
  codec::ReadFailure failure = codec::ReadFailure::kNone;
  std::string reason;
  const int fd = codec::OpenRegularFile(path, failure, reason);
  if (fd < 0) {
    error = codec::Escaped(path) + ": cannot open: " + reason;
    return std::nullopt;
  }
  // On success the gzFile owns fd and gzclose closes it; only when gzdopen fails must fd be closed
  // by hand.
  gzFile file = gzdopen(fd, "rb");
  if (file == nullptr) {
    ::close(fd);
    error = codec::Escaped(path) + ": cannot open: out of memory";
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  std::array<uint8_t, 65536> buffer{};
  for (;;) {
    const int read = gzread(file, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (read < 0) {
      int code = 0;
      // The message belongs to the gzFile, so it is copied into error before gzclose.
      error = path + ": cannot read: " + gzerror(file, &code);
      gzclose(file);
      return std::nullopt;
    }
    if (read == 0) {
      break;
    }
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + read);
    // The limit of 16 MB applies to the unpacked size and is tested after each buffer, so a small
    // compressed file cannot fill the memory.
    if (bytes.size() > (size_t{16} << 20)) {
      error = path + ": larger than any console font";
      gzclose(file);
      return std::nullopt;
    }
  }
  gzclose(file);
  return bytes;
}

}  // namespace dovrel::tool
