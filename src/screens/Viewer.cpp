#include "screens/Viewer.h"

#include <algorithm>
#include <string>

#include "screens/FrameDelay.h"

namespace dovrel::screens {

namespace {

constexpr uint16_t kLineLeft = 10;
constexpr uint16_t kFirstLineTop = 102;
constexpr uint16_t kLinePitch = 16;
constexpr uint32_t kTextStepMs = 6;

}  // namespace

void PageTurningViewer::LoadGallery() {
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
    context_.text.DrawText(gallery_.Line(i, p), kLineLeft,
                           static_cast<uint16_t>(kFirstLineTop + kLinePitch * (i - 1)), graphics::kTextInk,
                           0);
  }
}

void PageTurningViewer::Run() {
  input::Cursor& cursor = context_.cursor;
  graphics::PaletteControl& palette = context_.palette;
  graphics::PictureCopy& pictures = context_.pictures;
  input::Mouse& mouse = context_.mouse;
  const uint32_t background = context_.directory.Picture(1).offset;

  cursor.HideCursor();
  LoadGallery();
  currentPage_ = 1;
  if (shared_.ViewerFromMenu != 0) {
    pictures.ShowPicture(background);
  } else {
    pictures.SetPictureRows(graphics::kBandTopRow);
    pictures.ShowPicture(background);
    pictures.SetPictureRows(graphics::kFullPictureRows);
  }
  pictures.DrawPageFrame(1);
  frameDelay_ = CalibrateFrameDelay(context_.host, [this] { DrawGalleryPage(1); });
  context_.host.TraceEvent("viewer gallery " + std::to_string(shared_.SelectedEntry) + " page 1 of " +
                           std::to_string(pageCount_));
  texts_.DrawPageCounter(1, static_cast<uint8_t>(pageCount_));
  cursor.ShowCursor();
  palette.ReferencePalette() = palette.ScreenPalette();
  if (shared_.ViewerFromMenu != 0) {
    palette.FadeIn();
  } else {
    for (uint8_t k = 1; k <= 5; ++k) {
      palette.ScaleTextColours(static_cast<uint8_t>(k + 7), 12);
      context_.host.Delay(kTextStepMs);
    }
  }

  while (true) {
    previousMouse_ = mouse.state;
    mouse.ReadMouse();
    const input::MouseState& now = mouse.state;
    if (now.x == previousMouse_.x && now.y == previousMouse_.y && now.left == previousMouse_.left &&
        now.right == previousMouse_.right && !context_.host.KeyWaiting()) {
      continue;
    }
    if (now.x > previousMouse_.x) {
      shared_.viewerMovedRight = true;
    }
    if (now.x < previousMouse_.x) {
      shared_.viewerMovedLeft = true;
    }
    if ((now.x > 620 || mouse.ClickedIn(now.left, 386, 431, 441, 464)) && currentPage_ < pageCount_ &&
        shared_.viewerMovedLeft) {
      ForwardTurn();
    }
    if ((now.x < 10 || mouse.ClickedIn(now.left, 254, 395, 304, 434)) && currentPage_ > 1 &&
        shared_.viewerMovedRight) {
      BackwardTurn();
    }
    if (EscapePressed(context_.host) || now.right != 0 || mouse.ClickedIn(now.left, 540, 410, 600, 470)) {
      break;
    }
  }

  mouse.state.right = 0;
  mouse.state.left = 0;
  for (uint8_t k = 1; k <= 5; ++k) {
    palette.DimTextColours(static_cast<uint8_t>(k + 7), 12);
    context_.host.Delay(kTextStepMs);
  }
  cursor.HideCursor();
}

void PageTurningViewer::ShowTurnedPage() {
  input::Cursor& cursor = context_.cursor;
  graphics::PictureCopy& pictures = context_.pictures;
  cursor.FreezeCursor();
  texts_.DrawPageCounter(static_cast<uint8_t>(currentPage_), static_cast<uint8_t>(pageCount_));
  pictures.SetPictureRows(graphics::kBandTopRow);
  pictures.ShowPicture(context_.directory.Picture(1).offset);
  pictures.SetPictureRows(graphics::kFullPictureRows);
  cursor.ThawCursor();

  cursor.FreezeCursor();
  DrawGalleryPage(currentPage_);
  context_.host.TraceEvent("viewer page " + std::to_string(currentPage_));
  shared_.viewerMovedLeft = false;
  shared_.viewerMovedRight = false;
  cursor.ThawCursor();

  cursor.FreezeCursor();
  pictures.DrawPageFrame(6);
  cursor.ThawCursor();
}

void PageTurningViewer::ForwardTurn() {
  input::Cursor& cursor = context_.cursor;
  graphics::PaletteControl& palette = context_.palette;
  graphics::PictureCopy& pictures = context_.pictures;

  ++currentPage_;
  palette.ReferencePalette() = palette.ScreenPalette();
  for (uint8_t k = 1; k <= 5; ++k) {
    Wait();
    cursor.FreezeCursor();
    palette.DimTextColours(k, 11);
    pictures.DrawPageFrame(k);
    cursor.ThawCursor();
  }
  ShowTurnedPage();
  for (uint8_t k = 7; k <= 12; ++k) {
    palette.ScaleTextColours(k, 12);
    Wait();
    cursor.FreezeCursor();
    pictures.DrawPageFrame(k);
    cursor.ThawCursor();
  }
  Wait();
  cursor.FreezeCursor();
  pictures.DrawPageFrame(1);
  cursor.ThawCursor();
}

void PageTurningViewer::BackwardTurn() {
  input::Cursor& cursor = context_.cursor;
  graphics::PaletteControl& palette = context_.palette;
  graphics::PictureCopy& pictures = context_.pictures;

  cursor.HideCursor();
  --currentPage_;
  palette.ReferencePalette() = palette.ScreenPalette();
  for (uint8_t k = 1; k <= 5; ++k) {
    palette.DimTextColours(k, 11);
    Wait();
    cursor.FreezeCursor();
    pictures.DrawPageFrame(static_cast<uint8_t>(12 - k));
    cursor.ThawCursor();
  }
  ShowTurnedPage();
  for (uint8_t k = 1; k <= 5; ++k) {
    palette.ScaleTextColours(static_cast<uint8_t>(k + 7), 12);
    Wait();
    cursor.FreezeCursor();
    pictures.DrawPageFrame(static_cast<uint8_t>(6 - k));
    cursor.ThawCursor();
  }
}

}  // namespace dovrel::screens
