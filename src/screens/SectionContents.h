#pragma once
// Main menu items 2 and 3: one page of titles (text entry 2 or 3) over
// picture 1. Pointing at a title shows a bar; a click opens its gallery
// (link word 1) in the viewer, and the list comes back as it was.

#include <cstdint>
#include <string>

#include "input/MouseState.h"
#include "screens/HighlightBar.h"
#include "screens/ScreenContext.h"
#include "screens/ScreenSave.h"
#include "screens/TextEntry.h"
#include "screens/Viewer.h"

namespace dovrel::screens {

class SectionContents {
 public:
  SectionContents(ScreenContext& context, SharedScreenState& shared, TextEntryStore& texts,
                  PageTurningViewer& viewer)
      : context_(context), shared_(shared), texts_(texts), viewer_(viewer) {}

  // Shows text entry SelectedEntry; returns with the screen faded out, the
  // cursor hidden, the right button cleared and the text freed.
  void Run();
  // Draws the titles from the start of page `page` and sets ListCount.
  void DrawContentsList(int page);
  // True if the pointer's list row differs from the last test's.
  bool ContentsRowChanged();
  // Bar and click handling for pointer row y.
  void TrackContentsPointer(int page, int16_t y);

  [[nodiscard]] static std::string BarText(std::string_view title);
  [[nodiscard]] uint8_t ListCount() const { return listCount_; }
  [[nodiscard]] const Highlight& ContentsHighlight() const { return highlight_; }

 private:
  [[nodiscard]] static int32_t ListRow(int16_t y);
  void OpenGallery();

  ScreenContext& context_;
  SharedScreenState& shared_;
  TextEntryStore& texts_;
  PageTurningViewer& viewer_;
  uint8_t listCount_ = 0;
  std::string listText_;  // the titles shown, for the host's screen text
  Highlight highlight_;
  input::MouseState previousMouse_;
  uint16_t linkGallery_ = 0;
  ScreenSave save_;
};

}  // namespace dovrel::screens
