/*
 * Carries text between UTF-8 source files and code page 866 strings, with small parsing helpers
 * beside it. SplitTextFile cuts a file into numbered lines; ContentFromLine turns the content part
 * of a line into code page 866, and ContentLine goes the other way. Those two share the rule of
 * the closing "|" and must be changed together. ContentFromLine also writes its failures into the
 * report, while ParseNumber leaves that to its caller.
 */
#include "TextLines.h"

#include <algorithm>
#include <cstdio>

#include "codec/Cp866.h"
#include "codec/Escaped.h"

namespace dovrel::tool {

std::vector<TextFileLine> SplitTextFile(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
  }
  std::vector<TextFileLine> lines;
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    lines.push_back({++number, std::string{line}});
    if (end == std::string_view::npos) {
      break;
    }
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<std::string> ContentFromLine(std::string_view utf8, const SourcePosition& at,
                                           const Place& place, Report& report) {
  // Just one bar goes, so "a||" yields "a|" and "a |" yields "a ".
  if (utf8.ends_with('|')) {
    utf8.remove_suffix(1);
  }
  size_t bad = 0;
  std::optional<std::string> cp866 = codec::Utf8ToCp866(utf8, &bad);
  if (!cp866) {
    // Decoding again at the failing offset tells broken UTF-8 from a sound character that has no
    // code, and moves next past that character for the message.
    size_t next = bad;
    const std::optional<char32_t> cp = codec::DecodeUtf8Character(utf8, next);
    if (!cp) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X",
                    bad < utf8.size() ? static_cast<unsigned char>(utf8[bad]) : 0U);
      report.ErrorAt(at, place,
                     "byte offset " + std::to_string(bad) + " of the text: invalid UTF-8 (byte " + code +
                         "); save the file as UTF-8");
      return std::nullopt;
    }
    // Column in characters, counting UTF-8 lead bytes before the bad one.
    int column = 1;
    // The column counts from the start of the content given, not of the file's line. In "Да€" the
    // € is at byte 4, after two lead bytes, so it is column 3.
    for (size_t i = 0; i < bad; ++i) {
      if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
        ++column;
      }
    }
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*cp));
    const std::string what = "character '" + codec::Escaped(utf8.substr(bad, next - bad)) + "' (" + code +
                             ") has no code in code page 866";
    report.ErrorAt(at, place, "column " + std::to_string(column) + ": " + what);
    return std::nullopt;
  }
  return cp866;
}

std::string ContentLine(std::string_view cp866) {
  std::string line = codec::Cp866ToUtf8(cp866, codec::Controls::kGlyphs);
  // "a " becomes "a |" and "a|" becomes "a||"; other lines need no bar, as nothing would be
  // removed from them.
  if (line.ends_with(' ') || line.ends_with('|')) {
    line.push_back('|');
  }
  return line;
}

std::optional<unsigned> ParseNumber(std::string_view text, unsigned max) {
  // Ten digits always fit the 64-bit value, so the loop cannot overflow. Leading zeros count
  // towards the ten.
  if (text.empty() || text.size() > 10) {
    return std::nullopt;
  }
  unsigned long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  // Compared before narrowing, so a value such as 4294967296 is refused rather than wrapped to 0.
  if (value > max) {
    return std::nullopt;
  }
  return static_cast<unsigned>(value);
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace dovrel::tool
