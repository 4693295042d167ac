#include "screens/Viewer.h"

#include <algorithm>
#include <string>

#include "input/Keyboard.h"
#include "screens/FrameDelay.h"
#include "screens/MousePoll.h"
#include "screens/PageTurn.h"
#include "screens/ScreenText.h"

namespace dovrel::screens {

namespace {

constexpr uint32_t kTextStepMs = 6;

}  // namespace

void PageTurningViewer::LoadGallery() {
  // Cleared on each load, so that a short copy, or none at all, cannot leave lines of the previous
  // gallery behind.
  gallery_.bytes.fill(0);
  const format::DataDirectory& directory = context_.directory;
  const int entry = shared_.SelectedEntry;
  const int galleries = std::min<int>(directory.galleryCount, format::kGalleryCapacity);
  if (entry >= 1 && entry <= galleries) {
    const uint32_t offset = directory.GalleryEntry(entry).offset;
    // A gallery stored short (the last entry of a damaged file) gives what
    // the store holds; the rest of the record stays empty.
    const uint32_t available = offset < context_.storeDataEnd ? context_.storeDataEnd - offset : 0;
    format::MoveRecord move;
    // With storeDataEnd 500 bytes past the offset, at most 500 bytes are copied.
    move.length = std::min(format::kGallerySize, available);
    move.sourceHandle = context_.storeHandle;
    move.sourceOffset = offset;
    move.destMemory = gallery_.bytes;
    context_.memory.XmsMove(move);
  }
  const uint16_t stored = gallery_.pageCount();
  if (stored < 1 || stored > format::kGalleryPages) {
    gallery_.bytes.fill(0);
    pageCount_ = 1;
  } else {
    pageCount_ = stored;
  }
}

void PageTurningViewer::DrawGalleryPage(uint16_t p) {
  if (p < 1 || p > format::kGalleryPages) {
    return;
  }
  const uint8_t lines = gallery_.LineCount(p);
  for (uint32_t i = 1; i <= lines; ++i) {
    context_.text.DrawText(
        gallery_.Line(i, p), format::kGalleryLineLeft,
        static_cast<uint16_t>(format::kGalleryFirstLineTop + format::kGalleryLinePitch * (i - 1)),
        format::kTextInk, 0);
  }
  context_.host.ScreenText(GalleryPageLines(gallery_, p));
}

void PageTurningViewer::Run() {
  input::Cursor& cursor = context_.cursor;
  graphics::PaletteControl& palette = context_.palette;
  graphics::PictureCopy& pictures = context_.pictures;
  input::Mouse& mouse = context_.mouse;
  const format::PageZones& zones = format::kPageZones;
  const uint32_t background = context_.directory.Picture(1).offset;

  cursor.HideCursor();
  LoadGallery();
  currentPage_ = 1;
  if (shared_.ViewerFromMenu != 0) {
    pictures.ShowPicture(background);
  } else {
    pictures.ShowPictureAboveBand(background);
  }
  pictures.DrawPageFrame(1);
  frameDelay_ = CalibrateFrameDelay(context_.host, [this] { DrawGalleryPage(1); });
  context_.host.TraceEvent("viewer gallery " + std::to_string(shared_.SelectedEntry) + " page 1 of " +
                           std::to_string(pageCount_));
  texts_.DrawPageCounter(1, static_cast<uint8_t>(pageCount_));
  cursor.ShowCursor();
  palette.TakeReferencePalette();
  if (shared_.ViewerFromMenu != 0) {
    palette.FadeIn();
  } else {
    for (uint8_t k = 1; k <= 5; ++k) {
      palette.ScaleTextColours(static_cast<uint8_t>(k + 7), 12);
      context_.host.Delay(kTextStepMs);
    }
  }

  while (true) {
    // Unlike the reader, a held button that has not changed is no news here.
    if (!ReadMouseNews(mouse, context_.host, previousMouse_, ButtonNews::kChanged)) {
      continue;
    }
    const input::MouseState& now = mouse.state;
    if (now.x > previousMouse_.x) {
      shared_.viewerMovedRight = true;
    }
    if (now.x < previousMouse_.x) {
      shared_.viewerMovedLeft = true;
    }
    // Both turns are tested in one pass (the reader turns at most one way).
    if ((now.x > zones.forwardEdge || mouse.ClickedIn(now.left, zones.forward)) &&
        currentPage_ < pageCount_ && shared_.viewerMovedLeft) {
      ForwardTurn();
    }
    if ((now.x < zones.backwardEdge || mouse.ClickedIn(now.left, zones.backward)) && currentPage_ > 1 &&
        shared_.viewerMovedRight) {
      BackwardTurn();
    }
    if (input::EscapePressed(context_.host) || now.right != 0 || mouse.ClickedIn(now.left, zones.exit)) {
      break;
    }
  }

  // Both buttons: the screen that opened the viewer must not act on its exit click.
  mouse.ConsumeButtons();
  for (uint8_t k = 1; k <= 5; ++k) {
    palette.DimTextColours(static_cast<uint8_t>(k + 7), 12);
    context_.host.Delay(kTextStepMs);
  }
  cursor.HideCursor();
}

void PageTurningViewer::ShowTurnedPage() {
  input::Cursor& cursor = context_.cursor;
  graphics::PictureCopy& pictures = context_.pictures;
  {
    const input::FrozenCursor frozen(cursor);
    texts_.DrawPageCounter(static_cast<uint8_t>(currentPage_), static_cast<uint8_t>(pageCount_));
    // Covers the old page's text, so it has to come before DrawGalleryPage; the counter lies below
    // these rows and survives.
    pictures.ShowPictureAboveBand(context_.directory.Picture(1).offset);
  }

  {
    const input::FrozenCursor frozen(cursor);
    DrawGalleryPage(currentPage_);
    context_.host.TraceEvent("viewer page " + std::to_string(currentPage_));
    shared_.viewerMovedLeft = false;
    shared_.viewerMovedRight = false;
  }

  // Unlike the reader, frame 6 is a frozen step of its own, and the counter comes first both ways.
  const input::FrozenCursor frozen(cursor);
  pictures.DrawPageFrame(6);
}

void PageTurningViewer::ForwardTurn() {
  ++currentPage_;
  context_.palette.TakeReferencePalette();
  RunPageTurn(context_, frameDelay_, TurnDirection::kForward, kViewerForwardTurn,
              [this] { ShowTurnedPage(); });
}

void PageTurningViewer::BackwardTurn() {
  // Hidden through the first step, whose ThawCursor brings it back; the forward turn only freezes.
  context_.cursor.HideCursor();
  --currentPage_;
  context_.palette.TakeReferencePalette();
  RunPageTurn(context_, frameDelay_, TurnDirection::kBackward, kViewerBackwardTurn,
              [this] { ShowTurnedPage(); });
}

}  // namespace dovrel::screens
