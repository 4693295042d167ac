#pragma once
// Code page 866 <-> UTF-8. Codes 0..31 and 127 are control codes on the
// console but glyphs on the graphics screen (the DOS font draws them), so
// they convert either as themselves (kAsIs) or as the glyphs' Unicode
// characters (kGlyphs, U+263A for 01h and so on); UTF-8 to code page 866
// accepts both forms. Either way a round trip is exact for any byte string.

#include <optional>
#include <string>
#include <string_view>

namespace dovrel::codec {

enum class Controls { kAsIs, kGlyphs };

// The Unicode code point of a code page 866 byte.
char32_t Cp866ToUnicode(unsigned char byte, Controls controls = Controls::kAsIs);
// The code page 866 byte for a code point, if it has one.
std::optional<unsigned char> UnicodeToCp866(char32_t codePoint);

std::string Cp866ToUtf8(std::string_view cp866, Controls controls = Controls::kAsIs);
// Converts UTF-8 to code page 866; nullopt if a character has no code or the
// UTF-8 is malformed. `badOffset` (if given) receives the byte offset of the
// first bad character.
// One UTF-8 character at `at` (advanced past it), or nothing when the bytes
// there are not well-formed UTF-8.
std::optional<char32_t> DecodeUtf8Character(std::string_view text, size_t& at);

std::optional<std::string> Utf8ToCp866(std::string_view utf8, size_t* badOffset = nullptr);
// For the program's own constant texts, which are known to convert.
std::string Cp866(std::string_view utf8);

}  // namespace dovrel::codec
