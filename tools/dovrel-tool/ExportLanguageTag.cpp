/*
 * Splits the tag at its dashes and walks the subtags once, left to right, with an index that steps
 * over each optional part in the order the grammar fixes. Parts are told apart by length and
 * character class alone. A part out of place stops the index short of the end, and the tag is
 * refused.
 */
#include "ExportLanguageTag.h"

#include <algorithm>
#include <vector>

namespace dovrel::tool {
namespace {

// ASCII only and independent of the locale, unlike std::isalpha.
bool IsAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool AllAlpha(std::string_view s) {
  return std::all_of(s.begin(), s.end(), IsAlpha);
}

bool AllDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), IsDigit);
}

bool AllAlnum(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return IsAlpha(c) || IsDigit(c); });
}

// Empty subtags are kept, so "en--US" gives "en", "", "US" and an empty tag gives one empty part:
// the result has a first element in every case. The views point into the caller's text.
std::vector<std::string_view> Subtags(std::string_view tag) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t dash = tag.find('-', start);
    parts.push_back(
        tag.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
    if (dash == std::string_view::npos) {
      return parts;
    }
    start = dash + 1;
  }
}

// "x-" and 1 to 8 characters each after it.
bool IsPrivateUse(const std::vector<std::string_view>& parts, size_t from) {
  if (from + 1 >= parts.size()) {
    return false;
  }
  return std::all_of(parts.begin() + static_cast<std::ptrdiff_t>(from) + 1, parts.end(),
                     [](std::string_view s) { return s.size() <= 8; });
}

bool IsVariant(std::string_view s) {
  return (s.size() >= 5 && s.size() <= 8) || (s.size() == 4 && IsDigit(s[0]));
}

}  // namespace

bool IsLanguageTag(std::string_view tag) {
  const std::vector<std::string_view> parts = Subtags(tag);
  if (!std::all_of(parts.begin(), parts.end(),
                   [](std::string_view s) { return !s.empty() && s.size() <= 8 && AllAlnum(s); })) {
    return false;
  }
  // `c` must be a lower-case letter; 32 is the distance to its ASCII capital.
  auto singleton = [](std::string_view s, char c) { return s.size() == 1 && (s[0] == c || s[0] == c - 32); };
  if (singleton(parts[0], 'x')) {
    return IsPrivateUse(parts, 0);
  }
  const std::string_view language = parts[0];
  if (!AllAlpha(language) || language.size() < 2 || language.size() == 4) {
    return false;
  }
  size_t i = 1;
  if (language.size() <= 3) {
    // In "zh-cmn-Hans-CN" this takes "cmn", leaving "Hans" as the script and "CN" as the region.
    // The letters test leaves the "419" of "es-419" for the region.
    for (int extended = 0; extended < 3 && i < parts.size() && parts[i].size() == 3 && AllAlpha(parts[i]);
         ++extended) {
      ++i;
    }
  }
  if (i < parts.size() && parts[i].size() == 4 && AllAlpha(parts[i])) {
    ++i;  // script
  }
  if (i < parts.size() &&
      ((parts[i].size() == 2 && AllAlpha(parts[i])) || (parts[i].size() == 3 && AllDigits(parts[i])))) {
    ++i;  // region
  }
  while (i < parts.size() && IsVariant(parts[i])) {
    ++i;
  }
  // Extensions: a singleton other than x, then subtags of 2 to 8.
  while (i < parts.size() && parts[i].size() == 1 && !singleton(parts[i], 'x')) {
    size_t j = i + 1;
    while (j < parts.size() && parts[j].size() >= 2) {
      ++j;
    }
    // A singleton with nothing after it, as in "en-a", is not an extension.
    if (j == i + 1) {
      return false;
    }
    i = j;
  }
  if (i < parts.size() && singleton(parts[i], 'x')) {
    return IsPrivateUse(parts, i);
  }
  // "en-US-Latn" ends here with i at 2 of 3, since a script cannot follow the region.
  return i == parts.size();
}

}  // namespace dovrel::tool
