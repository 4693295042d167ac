#pragma once
// Values from input files, echoed in messages: control characters are shown
// as \xNN so that a file cannot drive the terminal, and a long value is cut.

#include <cstddef>
#include <string>
#include <string_view>

namespace dovrel::codec {

inline constexpr size_t kEchoLimit = 200;

// Every byte below 0x20 and 0x7f as \xNN; past `limit` bytes the value is cut
// at a character boundary and "..." follows.
std::string Escaped(std::string_view value, size_t limit = kEchoLimit);

}  // namespace dovrel::codec
