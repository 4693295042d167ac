/*
 * Cuts script text into lines and words, and reports a bad line with its number. Trim and Words
 * return views into the caller's text, so they last only as long as it does, and callers can
 * compute offsets from them.
 */
#include "host/headless/ScriptText.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "codec/Escaped.h"

namespace dovrel::host::headless {
namespace {

// A carriage return counts as a blank, so lines ending in CR LF read the same once trimmed.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsBlank(text[at])) {
      ++at;
    }
    const size_t start = at;
    while (at < text.size() && !IsBlank(text[at])) {
      ++at;
    }
    if (at > start) {
      words.push_back(text.substr(start, at - start));
    }
  }
  return words;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return out;
}

void ForEachLine(std::string_view text, const std::string& source,
                 const std::function<std::string(std::string_view line)>& read) {
  size_t lineNumber = 0;
  size_t at = 0;
  // With <=, "a\n" calls read twice, with "a" and with an empty line, and empty text calls it
  // once. After the last line at is size + 1, which ends the loop.
  while (at <= text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    ++lineNumber;
    const std::string error = read(line);
    if (!error.empty()) {
      throw std::runtime_error(codec::Escaped(source) + " line " + std::to_string(lineNumber) + ": " +
                               codec::Escaped(error) + ": '" + codec::Escaped(Trim(line)) + "'");
    }
    at = end + 1;
  }
}

}  // namespace dovrel::host::headless
