#pragma once
// A JSON string literal for the files the web exports write.

#include <string>
#include <string_view>

namespace dovrel::tool {

// `text` (UTF-8) quoted, with '"', '\\' and every control character escaped,
// and '<' as \u003c, so that the JSON can also stand inside a script element.
std::string JsonString(std::string_view text);

}  // namespace dovrel::tool
