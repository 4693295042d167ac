/*
 * Converts text between code page 866 and UTF-8, with Unicode code points as the middle step.
 * Towards UTF-8, a byte indexes a table and the code point is encoded. Towards code page 866, a
 * character is decoded strictly, then looked up by range arithmetic or by searching the same
 * tables backwards, so both directions rest on one set of data. Failures travel as nullopt up to
 * Cp866, which turns them into an exception.
 */
#include "codec/Cp866.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace dovrel::codec {
namespace {

// The upper half of code page 866, 80h..FFh.
constexpr std::array<char32_t, 128> kUpper = {
    // 80h..9Fh: А..Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // A0h..AFh: а..п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C,
    0x043D, 0x043E, 0x043F,
    // B0h..BFh: ░▒▓│┤╡╢╖╕╣║╗╝╜╛┐
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D,
    0x255C, 0x255B, 0x2510,
    // C0h..CFh: └┴┬├─┼╞╟╚╔╩╦╠═╬╧
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567,
    // D0h..DFh: ╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584,
    0x258C, 0x2590, 0x2580,
    // E0h..EFh: р..я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C,
    0x044D, 0x044E, 0x044F,
    // F0h..FFh: ЁёЄєЇїЎў°∙·√№¤■ and the no-break space
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116,
    0x00A4, 0x25A0, 0x00A0};

// What the DOS font draws for the control codes 01h..1Fh; 00h is blank and
// stays U+0000.
constexpr std::array<char32_t, 32> kControlGlyphs = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr char32_t kDeleteGlyph = 0x2302;  // ⌂ for 7Fh

// The lead byte tells the sequence length and each following byte carries six bits. U+0410 gives
// D0 90, and U+2591 gives E2 96 91. The code point is not checked for validity here.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one UTF-8 character at `at`; nullopt for a malformed sequence
// (truncated, overlong, a surrogate or past U+10FFFF).
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  size_t length = 0;
  char32_t cp = 0;
  // The smallest code point that needs this length. C0 80 would decode to 0, below 80h, and is
  // refused as overlong.
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1FU;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0FU;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07U;
    minimum = 0x10000;
  } else {
    // A continuation byte (80h..BFh) or F8h..FFh cannot start a character.
    return std::nullopt;
  }
  // Checked before the loop, so that reading the following bytes stays inside the view.
  if (text.size() - at < length) {
    return std::nullopt;
  }
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) {
      return std::nullopt;
    }
    cp = (cp << 6) | (next & 0x3FU);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return std::nullopt;
  }
  at += length;
  return cp;
}

}  // namespace

char32_t Cp866ToUnicode(unsigned char byte, Controls controls) {
  // The upper half converts the same way whatever `controls` says; the choice concerns only
  // control codes.
  if (byte >= 0x80) {
    return kUpper[byte - 0x80U];
  }
  if (controls == Controls::kGlyphs) {
    if (byte < 0x20) {
      return kControlGlyphs[byte];
    }
    if (byte == 0x7F) {
      return kDeleteGlyph;
    }
  }
  return byte;
}

std::optional<unsigned char> UnicodeToCp866(char32_t codePoint) {
  // ASCII maps to itself, control codes included, so both the raw code and its glyph lead back to
  // the same byte.
  if (codePoint < 0x80) {
    return static_cast<unsigned char>(codePoint);
  }
  // Cyrillic letters are the common case: answer them without a search.
  if (codePoint >= 0x0410 && codePoint <= 0x043F) {
    // А..п are contiguous in both sets: U+0430 becomes 80h + 20h = A0h.
    return static_cast<unsigned char>(0x80 + (codePoint - 0x0410));
  }
  // р..я need a range of their own, because the line-drawing characters sit between п and р in the
  // code page.
  if (codePoint >= 0x0440 && codePoint <= 0x044F) {
    return static_cast<unsigned char>(0xE0 + (codePoint - 0x0440));
  }
  // The index gives the byte: U+2591 stands at 48, so it becomes 80h + 30h = B0h.
  for (size_t i = 0; i < kUpper.size(); ++i) {
    if (kUpper[i] == codePoint) {
      return static_cast<unsigned char>(0x80 + i);
    }
  }
  // Starts at 1 because entry 0 is U+0000, already answered by the ASCII branch.
  for (size_t i = 1; i < kControlGlyphs.size(); ++i) {
    if (kControlGlyphs[i] == codePoint) {
      return static_cast<unsigned char>(i);
    }
  }
  if (codePoint == kDeleteGlyph) {
    return static_cast<unsigned char>(0x7F);
  }
  return std::nullopt;
}

std::string Cp866ToUtf8(std::string_view cp866, Controls controls) {
  std::string out;
  // Room for two bytes per character, enough for Cyrillic. Line-drawing characters take three, and
  // the string grows if needed.
  out.reserve(cp866.size() * 2);
  for (const char c : cp866) {
    AppendUtf8(out, Cp866ToUnicode(static_cast<unsigned char>(c), controls));
  }
  return out;
}

// Adds the bounds check that DecodeUtf8 leaves to its caller.
std::optional<char32_t> DecodeUtf8Character(std::string_view text, size_t& at) {
  return at < text.size() ? DecodeUtf8(text, at) : std::nullopt;
}

std::optional<std::string> Utf8ToCp866(std::string_view utf8, size_t* badOffset) {
  std::string out;
  // One output byte comes from at least one input byte, so this never has to grow.
  out.reserve(utf8.size());
  size_t at = 0;
  while (at < utf8.size()) {
    // Kept because decoding can succeed and advance `at` even though the character has no code;
    // the reported offset must be where it began.
    const size_t start = at;
    const std::optional<char32_t> cp = DecodeUtf8(utf8, at);
    const std::optional<unsigned char> code = cp ? UnicodeToCp866(*cp) : std::nullopt;
    if (!code) {
      if (badOffset != nullptr) {
        *badOffset = start;
      }
      return std::nullopt;
    }
    out.push_back(static_cast<char>(*code));
  }
  return out;
}

std::string Cp866(std::string_view utf8) {
  size_t bad = 0;
  // A failure here means a wrong constant in the program, not bad input, hence logic_error with
  // the offset and the text.
  std::optional<std::string> converted = Utf8ToCp866(utf8, &bad);
  if (!converted) {
    throw std::logic_error("text has no code page 866 form at byte " + std::to_string(bad) + ": \"" +
                           std::string(utf8) + "\"");
  }
  return std::move(*converted);
}

}  // namespace dovrel::codec
