/*
 * Turns a string into a small ARGB picture, and times how long a note stays up. DrawNote looks
 * each byte up in a fixed glyph table through Find and copies its ink into a paper-filled buffer.
 * NoteTimer works apart from that and holds just the text and its end time: the caller passes the
 * clock in, Current changes nothing, and TakeExpired does the clearing.
 */
#include "host/sdl/Note.h"

#include <algorithm>
#include <array>
#include <utility>

namespace dovrel::host::sdl {
namespace {

constexpr int kCellW = 5;
constexpr int kCellH = 7;
constexpr int kGap = 1;     // between letters
constexpr int kMargin = 3;  // around the text

// Each row needs kCellW characters: DrawNote indexes that many without looking for the end of the
// string.
struct Glyph {
  char c;
  std::array<const char*, kCellH> rows;
};

// Drawn for these notes; '#' is ink.
constexpr Glyph kGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'/', {"    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {':', {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},
};

// Small letters are folded to capitals before the linear search, since the table has only
// capitals. The result points into static storage, or is null for a character without a glyph.
const Glyph* Find(char c) {
  if (c >= 'a' && c <= 'z') {
    c = static_cast<char>(c - 'a' + 'A');
  }
  for (const Glyph& g : kGlyphs) {
    if (g.c == c) {
      return &g;
    }
  }
  return nullptr;
}

}  // namespace

NoteImage DrawNote(std::string_view text) {
  NoteImage image;
  const int letters = static_cast<int>(text.size());
  // Gaps stand only between letters, and max keeps an empty text from counting -1 of them. Four
  // letters give 6 + 20 + 3 = 29 wide; an empty text gives a blank box 6 wide.
  image.w = 2 * kMargin + letters * kCellW + std::max(letters - 1, 0) * kGap;
  image.h = 2 * kMargin + kCellH;
  image.pixels.assign(static_cast<size_t>(image.w) * static_cast<size_t>(image.h), kNotePaper);
  for (int i = 0; i < letters; ++i) {
    const Glyph* glyph = Find(text[static_cast<size_t>(i)]);
    if (glyph == nullptr) {
      // The cell keeps its width and shows paper. Spaces come this way, and so does each byte of a
      // multi-byte UTF-8 character, as letters counts bytes.
      continue;
    }
    // Of four letters the last starts at 3 + 3 * 6 = 21 and ends at column 25, leaving columns 26
    // to 28 as margin.
    const int left = kMargin + i * (kCellW + kGap);
    for (int row = 0; row < kCellH; ++row) {
      for (int column = 0; column < kCellW; ++column) {
        if (glyph->rows[static_cast<size_t>(row)][column] == '#') {
          image.pixels[static_cast<size_t>(kMargin + row) * static_cast<size_t>(image.w) +
                       static_cast<size_t>(left + column)] = kNoteInk;
        }
      }
    }
  }
  return image;
}

void NoteTimer::Show(std::string text, uint64_t nowMs) {
  text_ = std::move(text);
  // Shown at 1000, the note ends at 2500: Current still returns it at 2499, and from 2500 on
  // TakeExpired clears it.
  endMs_ = nowMs + kShownMs;
}

const std::string& NoteTimer::Current(uint64_t nowMs) const {
  // Static, so that the reference returned stays valid after the call.
  static const std::string kNone;
  return nowMs < endMs_ ? text_ : kNone;
}

bool NoteTimer::TakeExpired(uint64_t nowMs) {
  if (!text_.empty() && nowMs >= endMs_) {
    // An empty text_ means no note, so this makes the next call return false and EndsAtMs return
    // 0.
    text_.clear();
    return true;
  }
  return false;
}

}  // namespace dovrel::host::sdl
