/*
 * Copies a value byte by byte into displayable form, writing control bytes as hex and passing
 * UTF-8 bytes above 7Fh through unchanged.
 */
#include "codec/Escaped.h"

namespace dovrel::codec {

std::string Escaped(std::string_view value, size_t limit) {
  std::string out;
  size_t end = value.size();
  bool cut = false;
  // The limit counts input bytes, so the result can be longer: a lone 0Ah becomes four characters.
  if (end > limit) {
    end = limit;
    // Never end inside a UTF-8 sequence.
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0U) == 0x80U) {
      --end;
    }
    cut = true;
  }
  out.reserve(end + 8);
  static constexpr char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < end; ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c < 0x20U || c == 0x7FU) {
      out += "\\x";
      out += kHex[c >> 4U];
      out += kHex[c & 0xFU];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (cut) {
    out += "...";
  }
  return out;
}

}  // namespace dovrel::codec
