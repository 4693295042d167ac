/*
 * Builds JSON string literals from UTF-8 text and joins them into the one-line issue.json object.
 * The text is walked one UTF-8 sequence at a time, and each is copied, escaped or replaced, so the
 * literal is well-formed whatever bytes come in.
 */
#include "ExportIssueJson.h"

#include <array>
#include <cstdint>

#include "format/FileNames.h"

namespace dovrel::tool {
namespace {

// The length of the well-formed UTF-8 sequence at text[at], or 0.
size_t Utf8Length(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  size_t length = 0;
  uint32_t low = 0;
  if (lead < 0x80) {
    return 1;
  }
  // 0xc0 and 0xc1 could only begin overlong forms, and 0xf5 and up would pass U+10FFFF, so they
  // fall through to 0, as stray continuation bytes do.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    low = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    low = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    low = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) {
    return 0;
  }
  // The mask drops the lead's length bits. For 0xd0 0x96 it is 0x1f, leaving 0x10; the loop then
  // makes (0x10 << 6) | 0x16 = 0x416.
  uint32_t code = lead & (0x7fU >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) {
      return 0;
    }
    code = (code << 6) | (byte(at + i) & 0x3fU);
  }
  const bool surrogate = code >= 0xd800 && code <= 0xdfff;
  // `low` is the smallest code that needs this length: 0xe0 0x80 0x80 decodes to 0, below 0x800,
  // and is refused as overlong.
  return code < low || code > 0x10ffff || surrogate ? 0 : length;
}

}  // namespace

std::string JsonString(std::string_view utf8) {
  static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  std::string json = "\"";
  for (size_t at = 0; at < utf8.size();) {
    const auto c = static_cast<uint8_t>(utf8[at]);
    const size_t length = Utf8Length(utf8, at);
    if (length == 0) {
      json += "\\ufffd";
      // Only one byte is passed over, so a good character straight after a broken one is kept.
      ++at;
      continue;
    }
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c < 0x20 || c == '<') {
      json += "\\u00";
      json += kHex[c >> 4];
      json += kHex[c & 15];
    } else {
      json.append(utf8.substr(at, length));
    }
    at += length;
  }
  return json + "\"";
}

std::string IssueJson(std::string_view title, std::string_view language, bool hasModule) {
  return "{\"title\": " + JsonString(title) + ", \"language\": " + JsonString(language) +
         ", \"data\": " + JsonString(format::kDataFileName) +
         ", \"module\": " + (hasModule ? JsonString(format::kModuleFileName) : std::string{"null"}) + "}\n";
}

}  // namespace dovrel::tool
