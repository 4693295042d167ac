#pragma once
// Main menu item 1: text entry 1 in a paged reader over picture 1. Every line
// of a paragraph but its first is a link: the line under the pointer shows as
// a bar, and a click opens its gallery in the viewer; afterwards the reader
// comes back as it was.

#include <cstdint>
#include <string>

#include "input/MouseState.h"
#include "screens/HighlightBar.h"
#include "screens/PageTurn.h"
#include "screens/ScreenContext.h"
#include "screens/ScreenSave.h"
#include "screens/TextEntry.h"
#include "screens/Viewer.h"

namespace dovrel::screens {

class LinkedTextReader {
 public:
  LinkedTextReader(ScreenContext& context, SharedScreenState& shared, TextEntryStore& texts,
                   PageTurningViewer& viewer)
      : context_(context), shared_(shared), texts_(texts), viewer_(viewer) {}

  // Returns with the screen faded out, the cursor hidden, the right button
  // cleared and the text freed.
  void Run();
  // True unless the pointer's text row and column are those of the last test.
  bool ReaderRowChanged();
  // Shows or removes the bar for the text row of pointer row y on page p,
  // and opens the gallery on a click.
  void TrackReaderPointer(int p, int16_t y);

  // The bar's text for a line: cut or padded with spaces to 35 characters.
  [[nodiscard]] static std::string BarText(std::string_view line);
  [[nodiscard]] const Highlight& ReaderHighlight() const { return highlight_; }
  [[nodiscard]] uint8_t CurrentPage() const { return currentPage_; }

 private:
  [[nodiscard]] int32_t TextRow(int16_t y) const;
  void ForwardTurn();
  void BackwardTurn();
  // The bar leaves the screen at the start of a turn (its block is released
  // when the turn ends).
  void RemoveBarForTurn();
  // Picture rows 0..389, the new page's text, frame 6 and the counter.
  void ShowTurnedPage(TurnDirection direction);
  // After a turn: the bar's block released, the flags re-armed, the pointer
  // tracked on the new page.
  void FinishTurn();
  void OpenGallery();

  ScreenContext& context_;
  SharedScreenState& shared_;
  TextEntryStore& texts_;
  PageTurningViewer& viewer_;
  uint8_t currentPage_ = 1;
  uint16_t frameDelay_ = 5;
  bool movedLeft_ = true;
  bool movedRight_ = true;
  input::MouseState previousMouse_;
  uint8_t lastPointerColumn_ = 0;
  Highlight highlight_;
  uint16_t linkGallery_ = 0;
  ScreenSave save_;
};

}  // namespace dovrel::screens
