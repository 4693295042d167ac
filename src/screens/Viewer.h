#pragma once
// The page-turning viewer: one gallery, page by page, over picture 1, turned
// with the 12-frame animation of the bottom band while the text colours fade
// out and back in. Opened by the main menu (gallery 12) and by the links of
// the reader screens.
//
// A gallery number outside 1..galleryCount, or a stored pageCount outside
// 1..30, opens as one empty page: nothing is read outside the directory or
// the Gallery record.

#include <cstdint>

#include "format/Gallery.h"
#include "input/MouseState.h"
#include "screens/ScreenContext.h"
#include "screens/TextEntry.h"

namespace dovrel::screens {

class PageTurningViewer {
 public:
  PageTurningViewer(ScreenContext& context, SharedScreenState& shared, TextEntryStore& texts)
      : context_(context), shared_(shared), texts_(texts) {}

  // Opens galleries[SelectedEntry]; returns with the cursor hidden, the
  // mouse buttons cleared, the text colours black in the DAC and the last
  // page still on the screen.
  void Run();
  // Draws the lines of page p of the loaded gallery.
  void DrawGalleryPage(uint16_t p);

  [[nodiscard]] uint16_t CurrentPage() const { return currentPage_; }
  [[nodiscard]] uint16_t FrameDelay() const { return frameDelay_; }
  [[nodiscard]] uint16_t PageCount() const { return pageCount_; }

 private:
  void LoadGallery();
  void ForwardTurn();
  void BackwardTurn();
  // Steps 3 and 4 of a turn, alike in both directions: counter, picture
  // rows 0..389, the new page's text, flags cleared, frame 6.
  void ShowTurnedPage();

  ScreenContext& context_;
  SharedScreenState& shared_;
  TextEntryStore& texts_;  // for the page counter
  format::Gallery gallery_;
  uint16_t pageCount_ = 1;
  uint16_t currentPage_ = 1;
  uint16_t frameDelay_ = 5;
  input::MouseState previousMouse_;
};

}  // namespace dovrel::screens
