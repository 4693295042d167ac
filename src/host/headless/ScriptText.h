#pragma once
// The text of a script, whichever its form: lines, words and numbers.

#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace dovrel::host::headless {

// Without the blanks at either end.
std::string_view Trim(std::string_view text);
// Split at blanks.
std::vector<std::string_view> Words(std::string_view text);
std::string Lower(std::string_view text);

// The whole of `text` as a number of type T, if it is one.
template <typename T>
std::optional<T> Number(std::string_view text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Hands each line to `read`, which returns what is wrong with it (empty if
// nothing). The first wrong line throws std::runtime_error:
// "<source> line N: <what is wrong>: '<the line>'", its control characters
// shown, not obeyed.
void ForEachLine(std::string_view text, const std::string& source,
                 const std::function<std::string(std::string_view line)>& read);

}  // namespace dovrel::host::headless
