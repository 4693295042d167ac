#pragma once
// The highlight bar of the reader and the contents: the line under the
// pointer redrawn in the bar colours over the 17 rows kept under it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dovrel::screens {

// A highlight bar: its top row and the block holding the 17 rows under it.
struct Highlight {
  bool shown = false;
  uint16_t row = 0;
  uint16_t handle = 0;
};

// A highlight bar's text: the line cut to `width` characters, or padded
// with spaces to exactly that many.
inline std::string BarText(std::string_view line, size_t width) {
  std::string bar(line.substr(0, width));
  bar.resize(width, ' ');
  return bar;
}

}  // namespace dovrel::screens
