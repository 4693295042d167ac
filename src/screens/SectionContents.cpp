/*
 * Runs a list of titles in which the pointer moves a highlight bar and a click opens the gallery
 * linked to the title. Run loads the text entry, draws the list and polls the mouse, passing news
 * to TrackContentsPointer, which calls OpenGallery on a press. The text entry must stay loaded for
 * the whole loop, because tracking walks its blocks again each time. The strip under the bar
 * belongs to highlight_ and the saved screen to save_, and each handle is released once its strip
 * is finished with.
 */
#include "screens/SectionContents.h"

#include "input/Keyboard.h"
#include "screens/MousePoll.h"
#include "screens/ScreenText.h"
#include "screens/ViewerVisit.h"

namespace dovrel::screens {

namespace {
constexpr uint32_t kRiseStepMs = 8;  // the reader raises its ink in 6 ms steps
constexpr int16_t kContentsStartX = 320;
constexpr int16_t kContentsStartY = 220;
}  // namespace

std::string SectionContents::BarText(std::string_view title) {
  return screens::BarText(title, format::kContentsBarCharacters);
}

int32_t SectionContents::ListRow(int16_t y) {
  // Rows count from 1: a y at kContentsTop gives 1, and one line pitch lower gives 2.
  return (int32_t{y} - format::kContentsTop) / format::kTextLinePitch + 1;
}

void SectionContents::DrawContentsList(int page) {
  listCount_ = 0;
  ScreenLines shown;
  const format::TextBlock* b = texts_.PageStart(page);
  uint32_t y = format::kContentsTop;
  while (b != nullptr) {
    if (!b->SlotEmpty(0)) {
      context_.text.DrawText(b->Line(0), format::kContentsLeft, static_cast<uint16_t>(y), format::kTextInk,
                             0);
      shown.Add(b->Line(0));
    }
    y += format::kTextLinePitch;
    b = texts_.Next(b);
    ++listCount_;
    // The limit is tested after y has advanced, so a title may still start exactly on
    // kTextBottomRow.
    if (b == nullptr || b->SlotEmpty(0) || y > format::kTextBottomRow) {
      break;
    }
  }
  listText_ = shown.Text();
  context_.host.ScreenText(listText_);
}

bool SectionContents::ContentsRowChanged() {
  const int32_t row = ListRow(context_.mouse.state.y);
  const bool changed = row != shared_.LastPointerRow;
  // The test also records the row, so asking twice without moving the pointer reports a change
  // only the first time.
  shared_.LastPointerRow = static_cast<int8_t>(row & 0xFF);
  return changed;
}

void SectionContents::TrackContentsPointer(int page, int16_t y) {
  input::Cursor& cursor = context_.cursor;
  graphics::PictureCopy& pictures = context_.pictures;
  const int32_t target = ListRow(y);

  // Walk the entries up to the target row, remembering each one's title and
  // gallery as the walk passes it.
  int32_t k = 0;
  std::string_view title;
  for (const format::TextBlock* b = texts_.PageStart(page); b != nullptr && !b->SlotEmpty(0);
       b = texts_.Next(b)) {
    ++k;
    title = b->Line(0);
    // Overwritten at each entry passed, so it holds the pointed title's gallery only when the walk
    // ends on the target; onEntry checks that before OpenGallery uses it.
    linkGallery_ = b->Link(1);
    if (k == target) {
      break;
    }
  }
  // k == target also rejects an empty list, where listCount_ is 1 for the lone terminator but the
  // walk leaves k at 0.
  const bool onEntry = target >= 1 && k == target && target <= listCount_;

  if (onEntry) {
    const uint16_t row = static_cast<uint16_t>(format::kContentsTop + format::kTextLinePitch * (k - 1));
    cursor.HideCursor();
    // The old strip goes back before the new one is saved. A click on the row already highlighted
    // comes through here too, and saving first would store the bar as if it were background.
    if (highlight_.shown) {
      pictures.RestoreStrip(highlight_.row, highlight_.row + format::kBarRows, highlight_.handle);
      context_.memory.XmsRelease(highlight_.handle);
    }
    const uint16_t handle = pictures.SaveStrip(row, row + format::kBarRows);
    context_.text.DrawText(BarText(title), format::kContentsLeft, row, format::kBarInk, format::kBarPaper);
    cursor.ShowCursor();
    highlight_ = {true, row, handle};
  } else if (highlight_.shown) {
    cursor.HideCursor();
    pictures.RestoreStrip(highlight_.row, highlight_.row + format::kBarRows, highlight_.handle);
    context_.memory.XmsRelease(highlight_.handle);
    cursor.ShowCursor();
    highlight_.shown = false;
  }

  if (context_.mouse.state.left != 0 && onEntry) {
    OpenGallery();
  }
}

void SectionContents::OpenGallery() {
  VisitViewer(context_, shared_, viewer_, save_, linkGallery_);
  // The contents consumes the left press; the reader puts the whole saved mouse back instead.
  context_.mouse.ConsumeLeft();
  DimTextForVisit(context_);
  context_.palette.ScreenPalette() = save_.SavedScreenPalette;
  context_.mouse.SetMousePosition(save_.SavedMouse.x, save_.SavedMouse.y);
  context_.pictures.RestoreStrip(0, format::kBandTopRow, save_.ScreenSaveHandle);
  // After the strip, where the reader draws its counter before the palette goes back.
  texts_.DrawPageCounter(1, 1);
  context_.cursor.ShowCursor();
  RaiseInkAfterVisit(context_, kRiseStepMs);
  // The viewer sent its own pages through the same host call, so the list's text has to be sent
  // again.
  context_.host.ScreenText(listText_);
  context_.memory.XmsRelease(save_.ScreenSaveHandle);
}

void SectionContents::Run() {
  input::Cursor& cursor = context_.cursor;
  graphics::PaletteControl& palette = context_.palette;
  graphics::PictureCopy& pictures = context_.pictures;
  input::Mouse& mouse = context_.mouse;

  cursor.HideCursor();
  // Nothing is lost by this reset: the previous run released its strip before returning.
  highlight_ = {};
  mouse.SetMousePosition(kContentsStartX, kContentsStartY);
  texts_.LoadTextEntry(shared_.SelectedEntry);
  pictures.ShowPicture(context_.directory.Picture(1).offset);
  DrawContentsList(1);
  context_.host.TraceEvent("contents entry " + std::to_string(shared_.SelectedEntry) + " titles " +
                           std::to_string(listCount_));
  pictures.DrawPageFrame(1);
  texts_.DrawPageCounter(1, 1);
  cursor.ShowCursor();
  palette.FadeIn();

  while (true) {
    if (!ReadMouseNews(mouse, context_.host, previousMouse_, ButtonNews::kChanged)) {
      continue;
    }
    // A reference, not a copy: a visit to the viewer changes mouse.state, and the exit test below
    // must see the state after the left press was consumed.
    const input::MouseState& now = mouse.state;
    if (now.x > format::kContentsTrackLeft && now.x < format::kContentsTrackRight &&
        (ContentsRowChanged() || now.left != 0)) {
      TrackContentsPointer(1, now.y);
    }
    if (mouse.state.right != 0 || input::EscapePressed(context_.host) ||
        mouse.ClickedIn(mouse.state.left, format::kContentsExitZone)) {
      break;
    }
  }

  if (highlight_.shown) {
    // Released without being restored, since the whole screen fades out next.
    context_.memory.XmsRelease(highlight_.handle);
    highlight_.shown = false;
  }
  texts_.FreeTextEntry();
  palette.FadeOut();
  mouse.ConsumeRight();
  cursor.HideCursor();
}

}  // namespace dovrel::screens
