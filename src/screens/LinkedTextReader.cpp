#include "screens/LinkedTextReader.h"

#include "screens/FrameDelay.h"
#include "screens/ViewerVisit.h"

namespace dovrel::screens {

namespace {
constexpr uint32_t kViewerStepMs = 6;
constexpr int16_t kReaderStartX = 320;
constexpr int16_t kReaderStartY = 220;
}  // namespace

std::string LinkedTextReader::BarText(std::string_view line) {
  return screens::BarText(line, kReaderBarCharacters);
}

int32_t LinkedTextReader::TextRow(int16_t y) const {
  // Truncated toward zero, as the original's signed division.
  return (int32_t{y} - int32_t{texts_.Origin().y}) / kTextLinePitch + 1;
}

bool LinkedTextReader::ReaderRowChanged() {
  const int16_t x = context_.mouse.state.x;
  const uint8_t column = x > 10 && x < 300 ? 1 : 2;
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
    if (candidate.block != nullptr && candidate.slot >= 2) {
      link = &candidate;
    }
  }

  if (link == nullptr) {
    if (highlight_.shown) {
      cursor.FreezeCursor();
      pictures.RestoreStrip(highlight_.row, highlight_.row + kBarRows, highlight_.handle);
      cursor.ThawCursor();
      context_.memory.XmsRelease(highlight_.handle);
    }
    highlight_.row = 0;
    highlight_.shown = false;
    return;
  }

  const uint32_t slot = static_cast<uint32_t>(link->slot);
  linkGallery_ = link->block->Link(slot - 1);
  const uint16_t barRow = static_cast<uint16_t>(texts_.Origin().y + kTextLinePitch * (row - 1));
  const std::string bar = BarText(link->block->Line(slot));

  cursor.HideCursor();
  if (highlight_.row != 0) {
    pictures.RestoreStrip(highlight_.row, highlight_.row + kBarRows, highlight_.handle);
    context_.memory.XmsRelease(highlight_.handle);
  }
  highlight_.row = barRow;
  highlight_.handle = pictures.SaveStrip(barRow, barRow + kBarRows);
  context_.text.DrawText(bar, texts_.Origin().x, barRow, kBarInk, kBarPaper);
  cursor.ShowCursor();
  highlight_.shown = true;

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
  context_.pictures.RestoreStrip(0, graphics::kBandTopRow, save_.ScreenSaveHandle);
  context_.cursor.ShowCursor();
  RaiseInkAfterVisit(context_, kViewerStepMs);
  context_.memory.XmsRelease(save_.ScreenSaveHandle);
}

void LinkedTextReader::Run() {
  input::Cursor& cursor = context_.cursor;
  graphics::PaletteControl& palette = context_.palette;
  graphics::PictureCopy& pictures = context_.pictures;
  input::Mouse& mouse = context_.mouse;

  cursor.HideCursor();
  highlight_ = {};
  shared_.LastPointerRow = 0;
  lastPointerColumn_ = 0;
  mouse.SetMousePosition(kReaderStartX, kReaderStartY);
  texts_.LoadTextEntry(1);
  currentPage_ = 1;
  movedLeft_ = true;
  movedRight_ = true;
  pictures.ShowPicture(context_.directory.Picture(1).offset);
  pictures.DrawPageFrame(1);
  frameDelay_ = CalibrateFrameDelay(context_.host, [this, &palette] {
    texts_.DrawTextPage(1);
    palette.ReferencePalette() = palette.ScreenPalette();
  });
  texts_.DrawPageCounter(currentPage_, texts_.TextPageCount());
  context_.host.TraceEvent("reader page 1 of " + std::to_string(texts_.TextPageCount()));
  cursor.ShowCursor();
  palette.FadeIn();

  while (true) {
    previousMouse_ = mouse.state;
    mouse.ReadMouse();
    const input::MouseState& now = mouse.state;
    if (now.x == previousMouse_.x && now.y == previousMouse_.y && now.left == 0 && now.right == 0 &&
        !context_.host.KeyWaiting()) {
      continue;
    }
    if (now.x > previousMouse_.x) {
      movedRight_ = true;
    }
    if (now.x < previousMouse_.x) {
      movedLeft_ = true;
    }
    if (ReaderRowChanged() || mouse.state.left != 0) {
      TrackReaderPointer(currentPage_, mouse.state.y);
    }
    if ((mouse.state.x < 10 || mouse.ClickedIn(mouse.state.left, 254, 395, 304, 434)) && currentPage_ > 1 &&
        movedRight_) {
      BackwardTurn();
    } else if ((mouse.state.x > 620 || mouse.ClickedIn(mouse.state.left, 386, 431, 441, 464)) &&
               currentPage_ < texts_.TextPageCount() && movedLeft_) {
      ForwardTurn();
    }
    if (mouse.state.right != 0 || EscapePressed(context_.host) ||
        mouse.ClickedIn(mouse.state.left, 540, 410, 600, 470)) {
      break;
    }
  }

  if (highlight_.shown) {
    cursor.FreezeCursor();
    pictures.RestoreStrip(highlight_.row, highlight_.row + kBarRows, highlight_.handle);
    cursor.ThawCursor();
    context_.memory.XmsRelease(highlight_.handle);
    highlight_ = {};
  }
  texts_.FreeTextEntry();
  palette.FadeOut();
  mouse.state.right = 0;
  cursor.HideCursor();
}

void LinkedTextReader::RemoveBarForTurn() {
  context_.cursor.FreezeCursor();
  if (highlight_.shown) {
    // The bar goes; its block stays allocated until the turn ends.
    context_.pictures.RestoreStrip(highlight_.row, highlight_.row + kBarRows, highlight_.handle);
  }
  context_.cursor.ThawCursor();
}

void LinkedTextReader::FinishTurn() {
  if (highlight_.shown) {
    context_.memory.XmsRelease(highlight_.handle);
  }
  highlight_.row = 0;
  highlight_.shown = false;
  movedLeft_ = false;
  movedRight_ = false;
  TrackReaderPointer(currentPage_, context_.mouse.state.y);
}

void LinkedTextReader::ForwardTurn() {
  input::Cursor& cursor = context_.cursor;
  graphics::PaletteControl& palette = context_.palette;
  graphics::PictureCopy& pictures = context_.pictures;

  ++currentPage_;
  palette.ReferencePalette() = palette.ScreenPalette();
  RemoveBarForTurn();
  for (uint8_t k = 1; k <= 5; ++k) {
    context_.host.Delay(frameDelay_);
    cursor.FreezeCursor();
    palette.DimTextColours(k, 11);
    pictures.DrawPageFrame(k);
    cursor.ThawCursor();
  }
  cursor.FreezeCursor();
  pictures.SetPictureRows(graphics::kBandTopRow);
  pictures.ShowPicture(context_.directory.Picture(1).offset);
  pictures.SetPictureRows(graphics::kFullPictureRows);
  cursor.ThawCursor();
  cursor.FreezeCursor();
  texts_.DrawTextPage(currentPage_);
  context_.host.TraceEvent("reader page " + std::to_string(currentPage_));
  pictures.DrawPageFrame(6);
  texts_.DrawPageCounter(currentPage_, texts_.TextPageCount());
  cursor.ThawCursor();
  for (uint8_t k = 7; k <= 12; ++k) {
    cursor.FreezeCursor();
    palette.ScaleTextColours(k, 12);
    pictures.DrawPageFrame(k);
    cursor.ThawCursor();
    context_.host.Delay(frameDelay_);
  }
  cursor.FreezeCursor();
  pictures.DrawPageFrame(1);
  cursor.ThawCursor();
  FinishTurn();
}

void LinkedTextReader::BackwardTurn() {
  input::Cursor& cursor = context_.cursor;
  graphics::PaletteControl& palette = context_.palette;
  graphics::PictureCopy& pictures = context_.pictures;

  --currentPage_;
  palette.ReferencePalette() = palette.ScreenPalette();
  RemoveBarForTurn();
  palette.ReferencePalette() = palette.ScreenPalette();
  for (uint8_t k = 1; k <= 5; ++k) {
    context_.host.Delay(frameDelay_);
    cursor.FreezeCursor();
    palette.DimTextColours(k, 11);
    pictures.DrawPageFrame(static_cast<uint8_t>(12 - k));
    cursor.ThawCursor();
  }
  cursor.FreezeCursor();
  texts_.DrawPageCounter(currentPage_, texts_.TextPageCount());
  pictures.SetPictureRows(graphics::kBandTopRow);
  pictures.ShowPicture(context_.directory.Picture(1).offset);
  pictures.SetPictureRows(graphics::kFullPictureRows);
  cursor.ThawCursor();
  cursor.FreezeCursor();
  texts_.DrawTextPage(currentPage_);
  context_.host.TraceEvent("reader page " + std::to_string(currentPage_));
  pictures.DrawPageFrame(6);
  cursor.ThawCursor();
  for (uint8_t k = 1; k <= 5; ++k) {
    cursor.FreezeCursor();
    palette.ScaleColour(194, static_cast<uint8_t>(k + 7), 12);
    pictures.DrawPageFrame(static_cast<uint8_t>(6 - k));
    cursor.ThawCursor();
    context_.host.Delay(frameDelay_);
  }
  FinishTurn();
}

}  // namespace dovrel::screens
