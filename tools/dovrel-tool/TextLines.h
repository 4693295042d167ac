#pragma once
// The lines of the UTF-8 text files of an issue source and the conversion
// of their content to and from code page 866. Control codes are written as
// the DOS font's glyphs (☺ for 01h, ◙ for 0Ah, ...), so every byte string
// round-trips and no raw control character lands in a file.
//
// Editors strip trailing blanks, so content that ends in a blank or in "|"
// is written with one more "|", and one final "|" is always removed on
// reading.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Diagnostics.h"

namespace dovrel::tool {

struct TextFileLine {
  int number = 0;  // 1-based line number in the file
  std::string utf8;
};

// Splits a file's text into lines: a leading byte-order mark and each
// line's final carriage return are dropped; a last line without a line
// end still counts.
std::vector<TextFileLine> SplitTextFile(std::string_view text);

// Code page 866 content of a line written by ContentLine: the final "|"
// removed, converted; on a character code page 866 cannot hold, an error
// at the line (with its column) goes into the report and nullopt comes back.
std::optional<std::string> ContentFromLine(std::string_view utf8, const SourcePosition& at,
                                           const Place& place, Report& report);

// The UTF-8 form of code page 866 content, with "|" appended when needed.
std::string ContentLine(std::string_view cp866);

// Decimal number (no sign); nullopt if `text` is not wholly one or exceeds max.
std::optional<unsigned> ParseNumber(std::string_view text, unsigned max);
std::string_view Trim(std::string_view text);

}  // namespace dovrel::tool
