/*
 * Builds a quoted JSON literal in one pass over the bytes, testing them as unsigned so that UTF-8
 * bytes from 0x80 up are copied, not escaped as controls.
 */
#include "JsonString.h"

#include <array>
#include <cstdio>

namespace dovrel::tool {

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20 || c == '<') {
      std::array<char, 8> escape{};
      std::snprintf(escape.data(), escape.size(), "\\u%04x", byte);
      json += escape.data();
    } else {
      json += c;
    }
  }
  return json + "\"";
}

}  // namespace dovrel::tool
