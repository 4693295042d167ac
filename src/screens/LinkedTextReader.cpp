/*
 * Runs a polling loop that turns pointer movement into a highlighted link line, a page turn or a
 * visit to the gallery viewer. A pass with news tracks the pointer's row first, then tests for a
 * turn, then for leaving. Tracking, turning and leaving share highlight_: whoever takes the bar
 * off the screen relies on its saved block being released exactly once. A turn changes
 * currentPage_ before the animation starts, because the drawing callback reads it.
 */
#include "screens/LinkedTextReader.h"

#include "input/Keyboard.h"
#include "screens/FrameDelay.h"
#include "screens/MousePoll.h"
#include "screens/ScreenText.h"
#include "screens/ViewerVisit.h"

namespace dovrel::screens {

namespace {
constexpr uint32_t kViewerStepMs = 6;  // the contents raises its ink in 8 ms steps
constexpr int16_t kReaderStartX = 320;
constexpr int16_t kReaderStartY = 220;
}  // namespace

std::string LinkedTextReader::BarText(std::string_view line) {
  return screens::BarText(line, format::kReaderBarCharacters);
}

// Row 1 begins at the text origin, but also takes in the kTextLinePitch - 1 pixel rows above it:
// one pixel above gives -1 / pitch = 0, plus 1. Callers must expect zero and negative rows for
// pointers higher up.
int32_t LinkedTextReader::TextRow(int16_t y) const {
  // Truncated toward zero, as the original's signed division.
  return (int32_t{y} - int32_t{texts_.Origin().y}) / format::kTextLinePitch + 1;
}

// Every test records what it saw, so asking twice without movement gives true, then false. Column
// 1 is x from 11 to kReaderRightColumn - 1, and 2 is anything else.
bool LinkedTextReader::ReaderRowChanged() {
  const int16_t x = context_.mouse.state.x;
  const uint8_t column = x > 10 && x < format::kReaderRightColumn ? 1 : 2;
  const int32_t row = TextRow(context_.mouse.state.y);
  const bool changed = row != shared_.LastPointerRow || column != lastPointerColumn_;
  shared_.LastPointerRow = static_cast<int8_t>(row & 0xFF);
  lastPointerColumn_ = column;
  return changed;
}

void LinkedTextReader::TrackReaderPointer(int p, int16_t y) {
  input::Cursor& cursor = context_.cursor;
  graphics::PictureCopy& pictures = context_.pictures;
  const int32_t row = TextRow(y);
  const std::vector<TextEntryStore::PageRow> rows = texts_.LayOutPage(p);

  const TextEntryStore::PageRow* link = nullptr;
  if (row >= 1 && static_cast<size_t>(row) <= rows.size()) {
    const TextEntryStore::PageRow& candidate = rows[static_cast<size_t>(row - 1)];
    // A row without a block, or with a slot below 2, takes the same path as a pointer off the
    // text: the bar goes and no gallery can open.
    if (candidate.block != nullptr && candidate.slot >= 2) {
      link = &candidate;
    }
  }

  if (link == nullptr) {
    if (highlight_.shown) {
      {
        const input::FrozenCursor frozen(cursor);
        pictures.RestoreStrip(highlight_.row, highlight_.row + format::kBarRows, highlight_.handle);
      }
      context_.memory.XmsRelease(highlight_.handle);
    }
    // Row 0 must go with the released block: the link path below takes a nonzero row to mean that
    // a strip is still held.
    highlight_.row = 0;
    highlight_.shown = false;
    return;
  }

  const uint32_t slot = static_cast<uint32_t>(link->slot);
  // Links are numbered one behind the lines, as a paragraph's first line has none: slot 2 uses
  // Link(1), slot 3 uses Link(2).
  linkGallery_ = link->block->Link(slot - 1);
  const uint16_t barRow = static_cast<uint16_t>(texts_.Origin().y + format::kTextLinePitch * (row - 1));
  const std::string bar = BarText(link->block->Line(slot));

  cursor.HideCursor();
  // The old strip goes back before the new one is saved. If the bar stays on the same row, saving
  // first would keep the bar's own pixels as background.
  if (highlight_.row != 0) {
    pictures.RestoreStrip(highlight_.row, highlight_.row + format::kBarRows, highlight_.handle);
    context_.memory.XmsRelease(highlight_.handle);
  }
  highlight_.row = barRow;
  highlight_.handle = pictures.SaveStrip(barRow, barRow + format::kBarRows);
  context_.text.DrawText(bar, texts_.Origin().x, barRow, format::kBarInk, format::kBarPaper);
  cursor.ShowCursor();
  highlight_.shown = true;

  // The bar is fully recorded by now, so highlight_ still owns its strip when the visit returns.
  if (context_.mouse.state.left != 0) {
    OpenGallery();
  }
}

void LinkedTextReader::OpenGallery() {
  VisitViewer(context_, shared_, viewer_, save_, linkGallery_);
  DimTextForVisit(context_);
  texts_.DrawPageCounter(currentPage_, texts_.TextPageCount());
  context_.palette.ScreenPalette() = save_.SavedScreenPalette;
  context_.mouse.state = save_.SavedMouse;
  context_.mouse.SetMousePosition(save_.SavedMouse.x, save_.SavedMouse.y);
  // Needs the cursor still off the screen; it is shown only after the rows are back. The block is
  // released last, once nothing reads it.
  context_.pictures.RestoreStrip(0, format::kBandTopRow, save_.ScreenSaveHandle);
  context_.cursor.ShowCursor();
  RaiseInkAfterVisit(context_, kViewerStepMs);
  context_.host.ScreenText(TextPageLines(texts_, currentPage_));
  context_.memory.XmsRelease(save_.ScreenSaveHandle);
}

void LinkedTextReader::Run() {
  input::Cursor& cursor = context_.cursor;
  graphics::PaletteControl& palette = context_.palette;
  graphics::PictureCopy& pictures = context_.pictures;
  input::Mouse& mouse = context_.mouse;
  const format::PageZones& zones = format::kPageZones;

  cursor.HideCursor();
  highlight_ = {};
  shared_.LastPointerRow = 0;
  // 0 matches neither column value, so the first test reports a change wherever the pointer
  // stands.
  lastPointerColumn_ = 0;
  mouse.SetMousePosition(kReaderStartX, kReaderStartY);
  texts_.LoadTextEntry(1);
  currentPage_ = 1;
  // Both flags start set, so the first turn needs no movement beforehand.
  movedLeft_ = true;
  movedRight_ = true;
  pictures.ShowPicture(context_.directory.Picture(1).offset);
  pictures.DrawPageFrame(1);
  frameDelay_ = CalibrateFrameDelay(context_.host, [this, &palette] {
    texts_.DrawTextPage(1);
    palette.TakeReferencePalette();
  });
  texts_.DrawPageCounter(currentPage_, texts_.TextPageCount());
  context_.host.TraceEvent("reader page 1 of " + std::to_string(texts_.TextPageCount()));
  cursor.ShowCursor();
  palette.FadeIn();

  while (true) {
    // Unlike the viewer and the contents, a held button counts as news in every pass.
    if (!ReadMouseNews(mouse, context_.host, previousMouse_, ButtonNews::kDown)) {
      continue;
    }
    const input::MouseState& now = mouse.state;
    // A backward turn needs a move to the right since the last turn, a forward turn a move to the
    // left. A pointer resting past an edge therefore turns one page, not one in every pass.
    if (now.x > previousMouse_.x) {
      movedRight_ = true;
    }
    if (now.x < previousMouse_.x) {
      movedLeft_ = true;
    }
    // A pressed button tracks even on an unchanged row; otherwise a click on the line already
    // highlighted would not open its gallery. The visit may replace mouse.state, and the tests
    // below use the new values.
    if (ReaderRowChanged() || mouse.state.left != 0) {
      TrackReaderPointer(currentPage_, mouse.state.y);
    }
    // At most one turn a pass, backward first (the viewer tests both).
    if ((mouse.state.x < zones.backwardEdge || mouse.ClickedIn(mouse.state.left, zones.backward)) &&
        currentPage_ > 1 && movedRight_) {
      BackwardTurn();
    } else if ((mouse.state.x > zones.forwardEdge || mouse.ClickedIn(mouse.state.left, zones.forward)) &&
               currentPage_ < texts_.TextPageCount() && movedLeft_) {
      ForwardTurn();
    }
    // The key is read only if the right button is up, and a key other than Escape is used up by
    // the test.
    if (mouse.state.right != 0 || input::EscapePressed(context_.host) ||
        mouse.ClickedIn(mouse.state.left, zones.exit)) {
      break;
    }
  }

  if (highlight_.shown) {
    {
      const input::FrozenCursor frozen(cursor);
      pictures.RestoreStrip(highlight_.row, highlight_.row + format::kBarRows, highlight_.handle);
    }
    context_.memory.XmsRelease(highlight_.handle);
    highlight_ = {};
  }
  texts_.FreeTextEntry();
  palette.FadeOut();
  // Only the right button, as the contents; the viewer consumes both.
  mouse.ConsumeRight();
  cursor.HideCursor();
}

void LinkedTextReader::RemoveBarForTurn() {
  const input::FrozenCursor frozen(context_.cursor);
  // The shown flag stays set on purpose: it tells FinishTurn that a block is still to be released.
  if (highlight_.shown) {
    // The bar goes; its block stays allocated until the turn ends.
    context_.pictures.RestoreStrip(highlight_.row, highlight_.row + format::kBarRows, highlight_.handle);
  }
}

void LinkedTextReader::FinishTurn() {
  if (highlight_.shown) {
    context_.memory.XmsRelease(highlight_.handle);
  }
  // Cleared before tracking, or TrackReaderPointer would put the old page's strip, from a released
  // block, onto the new page.
  highlight_.row = 0;
  highlight_.shown = false;
  movedLeft_ = false;
  movedRight_ = false;
  TrackReaderPointer(currentPage_, context_.mouse.state.y);
}

void LinkedTextReader::ShowTurnedPage(TurnDirection direction) {
  const bool backward = direction == TurnDirection::kBackward;
  {
    const input::FrozenCursor frozen(context_.cursor);
    // The counter comes first turning back, last (after frame 6) turning forward.
    if (backward) {
      texts_.DrawPageCounter(currentPage_, texts_.TextPageCount());
    }
    context_.pictures.ShowPictureAboveBand(context_.directory.Picture(1).offset);
  }
  // The thaw between the two scopes takes the fresh picture as the cursor's background and redraws
  // the cursor at the pointer before the text is drawn.
  const input::FrozenCursor frozen(context_.cursor);
  texts_.DrawTextPage(currentPage_);
  context_.host.TraceEvent("reader page " + std::to_string(currentPage_));
  context_.pictures.DrawPageFrame(6);
  if (!backward) {
    texts_.DrawPageCounter(currentPage_, texts_.TextPageCount());
  }
}

// The caller has checked that a next page exists; nothing here limits currentPage_.
void LinkedTextReader::ForwardTurn() {
  ++currentPage_;
  context_.palette.TakeReferencePalette();
  RemoveBarForTurn();
  RunPageTurn(context_, frameDelay_, TurnDirection::kForward, kReaderForwardTurn,
              [this] { ShowTurnedPage(TurnDirection::kForward); });
  FinishTurn();
}

void LinkedTextReader::BackwardTurn() {
  --currentPage_;
  context_.palette.TakeReferencePalette();
  RemoveBarForTurn();
  RunPageTurn(context_, frameDelay_, TurnDirection::kBackward, kReaderBackwardTurn,
              [this] { ShowTurnedPage(TurnDirection::kBackward); });
  FinishTurn();
}

}  // namespace dovrel::screens
