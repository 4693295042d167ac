#pragma once
// Readable, stable names for the cases of a parameterised test: CTest lists
// a case by its name, so a name must say what the case is and never change
// between two discoveries.

#include <cctype>
#include <string>
#include <string_view>

namespace dovrel::testing {

// A name GoogleTest accepts (letters, digits, underscores) that still tells
// apart texts differing only in punctuation: each sign becomes a word.
inline std::string NameOf(std::string_view text) {
  std::string name;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) != 0) {
      name += c;
      continue;
    }
    switch (c) {
      case '@':
        name += "At";
        break;
      case '$':
        name += "Dollar";
        break;
      case ' ':
        name += "Space";
        break;
      case '-':
        name += "Minus";
        break;
      case '+':
        name += "Plus";
        break;
      case '/':
        name += "Slash";
        break;
      default:
        name += '_';
        break;
    }
  }
  return name.empty() ? "Empty" : name;
}

// The name generator of a table that GoogleTest walks by index: the case's
// own name with every sign an underscore.
template <typename Table>
auto NamedByIndex(Table& (*cases)()) {
  return [cases](const auto& param) {
    std::string name = cases()[param.param].name;
    for (char& c : name) {
      c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name;
  };
}

}  // namespace dovrel::testing
