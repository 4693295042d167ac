/*
 * Collects the rows of a text or gallery page into one string for the host. Both page functions
 * feed rows to ScreenLines::Add and return what Text trims.
 */
#include "screens/ScreenText.h"

#include "graphics/TextRenderer.h"

namespace dovrel::screens {

void ScreenLines::Add(std::string_view drawn) {
  std::string shown = graphics::TextRenderer::ShownText(drawn);
  while (!shown.empty() && shown.back() == ' ') {
    shown.pop_back();
  }
  text_ += shown;
  text_ += '\n';
}

std::string ScreenLines::Text() const {
  std::string text = text_;
  // Stops at one newline, so "A\n\n\n" becomes "A\n"; a page of blank rows shrinks to "\n", which
  // the return turns into an empty string.
  while (text.size() >= 2 && text.back() == '\n' && text[text.size() - 2] == '\n') {
    text.pop_back();
  }
  return text == "\n" ? std::string{} : text;
}

std::string TextPageLines(const TextEntryStore& texts, int p) {
  ScreenLines lines;
  for (const TextEntryStore::PageRow& row : texts.LayOutPage(p)) {
    lines.Add(row.block != nullptr ? row.block->Line(static_cast<uint32_t>(row.slot)) : std::string_view{});
  }
  return lines.Text();
}

std::string GalleryPageLines(const format::Gallery& gallery, uint16_t p) {
  ScreenLines lines;
  // Any other page number skips the gallery and gives an empty string.
  if (p >= 1 && p <= format::kGalleryPages) {
    for (uint32_t i = 1; i <= gallery.LineCount(p); ++i) {
      lines.Add(gallery.Line(i, p));
    }
  }
  return lines.Text();
}

}  // namespace dovrel::screens
