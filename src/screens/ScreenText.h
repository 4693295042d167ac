#pragma once
// The text a reader screen shows, in the form the host's ScreenText call
// takes it: what DrawText put on the screen (ink escapes left out), one line
// a row, blank rows between paragraphs kept, trailing blanks dropped.

#include <cstdint>
#include <string>
#include <string_view>

#include "format/Gallery.h"
#include "screens/TextEntry.h"

namespace dovrel::screens {

class ScreenLines {
 public:
  // A row as DrawText shows `drawn`; an empty view is a blank row.
  void Add(std::string_view drawn);
  // The rows so far, each ended by '\n'; blank rows at the end dropped.
  [[nodiscard]] std::string Text() const;

 private:
  std::string text_;
};

// Page p of the loaded text entry, row for row as DrawTextPage draws it.
std::string TextPageLines(const TextEntryStore& texts, int p);
// Page p (1..30) of a gallery, as DrawGalleryPage draws it.
std::string GalleryPageLines(const format::Gallery& gallery, uint16_t p);

}  // namespace dovrel::screens
