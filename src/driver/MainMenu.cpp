#include "driver/MainMenu.h"

#include "input/Cursor.h"
#include "input/Keyboard.h"

namespace dovrel::driver {

namespace {

constexpr uint8_t kSectionEntryItem2 = 2;
constexpr uint8_t kSectionEntryItem3 = 3;

void Call(const std::function<void()>& screen) {
  if (screen) {
    screen();
  }
}

}  // namespace

void MainMenu::Run() {
  Enter();
  while (Pass()) {
  }
  // True when the loop ended with an item still highlighted, as after item 5 or Escape over a
  // zone.
  if (state_.StripSaved) {
    // Not restored: the shutdown fades the screen out.
    ReleaseStrip();
  }
}

void MainMenu::Enter() {
  context_.pictures.ShowPicture(context_.directory.Picture(kMenuPicture).offset);
  context_.host.ScreenText({});  // the menu's items are pictures: no text to read
  input::Mouse& mouse = context_.mouse;
  mouse.SetMouseXRange(0, input::kPointerMaxX);
  mouse.SetMouseYRange(0, input::kPointerMaxY);
  mouse.SetMousePosition(kMenuPointerX, kMenuPointerY);
  mouse.InstallCursorHandler(context_.cursor);
  context_.palette.FadeIn();
  state_.HighlightedItem = 0;
  context_.cursor.ShowCursor();
}

bool MainMenu::Pass() {
  input::Mouse& mouse = context_.mouse;
  mouse.ReadMouse();

  bool inZone = false;
  for (const format::MenuZone& zone : format::MenuZones) {
    if (!mouse.PointerIn(zone.zone)) {
      continue;
    }
    inZone = true;
    context_.pictures.SetSpritePosition(zone.spriteLeft, zone.spriteTop);
    // While the pointer stays on one item nothing is saved or drawn again; saving now would put
    // the highlight itself into the strip.
    if (state_.HighlightedItem != zone.item) {
      // The old strip goes back before the new one is saved, so a new strip
      // never holds part of the old highlight where the two share rows.
      if (state_.StripSaved) {
        RestoreHighlightStrip();
      }
      SaveStripAndHighlight(zone);
    }
  }
  if (!inZone && state_.StripSaved) {
    RestoreHighlightStrip();
    state_.HighlightedItem = 0;
  }

  // Tested after the zones, so a click acts on the item highlighted in this same pass, and one
  // outside them finds item 0 and does nothing.
  if (mouse.state.left != 0) {
    OpenItem();
  }

  // EscapePressed first, so that a waiting key is read in every pass.
  // mouse.state.right is as read above, unless a screen cleared it.
  return !input::EscapePressed(context_.host) && !state_.QuitRequested && mouse.state.right == 0;
}

void MainMenu::RestoreHighlightStrip() {
  input::Cursor& cursor = context_.cursor;
  cursor.HideCursor();
  context_.palette.WaitRetrace();
  // The bounds must equal those used for saving: a strip with its top at 120 is saved and restored
  // with 120 and 200.
  context_.pictures.RestoreStrip(state_.StripTop, static_cast<uint16_t>(state_.StripTop + kMenuStripRows),
                                 state_.StripHandle);
  cursor.ShowCursor();
  ReleaseStrip();
}

void MainMenu::SaveStripAndHighlight(const format::MenuZone& zone) {
  input::Cursor& cursor = context_.cursor;
  cursor.HideCursor();
  // StripTop is kept in the state because the restore happens in a later pass, when the pointer
  // may be over another zone or none.
  state_.StripTop = zone.spriteTop;
  state_.StripHandle =
      context_.pictures.SaveStrip(state_.StripTop, static_cast<uint16_t>(state_.StripTop + kMenuStripRows));
  state_.StripSaved = true;
  context_.pictures.DrawSprite(zone.sprite);
  cursor.ShowCursor();
  state_.HighlightedItem = zone.item;
}

void MainMenu::OpenItem() {
  graphics::PaletteControl& palette = context_.palette;
  switch (state_.HighlightedItem) {
    case 1:
      palette.FadeOut();
      Call(screens_.LinkedTextReader);
      break;
    case 2:
      palette.FadeOut();
      // The shared fields are set before the call because the screen functions take no arguments;
      // items 2 and 3 open the same screen and differ only in SelectedEntry.
      shared_.ViewerFromMenu = 1;
      shared_.SelectedEntry = kSectionEntryItem2;
      Call(screens_.SectionContents);
      break;
    case 3:
      palette.FadeOut();
      shared_.ViewerFromMenu = 1;
      shared_.SelectedEntry = kSectionEntryItem3;
      Call(screens_.SectionContents);
      break;
    case 4:
      shared_.SelectedEntry = format::kMenuGallery;
      palette.FadeOut();
      shared_.ViewerFromMenu = 1;
      Call(screens_.PageTurningViewer);
      break;
    case 5:
      state_.QuitRequested = true;
      state_.HighlightedItem = 0;  // the highlight stays on the screen; its strip goes after the loop
      // Returns past Redraw, so the menu is not faded in again just before the shutdown.
      return;
    default:
      return;
  }
  Redraw();
}

void MainMenu::Redraw() {
  context_.cursor.HideCursor();
  context_.palette.FadeOut();
  context_.pictures.ShowPicture(context_.directory.Picture(kMenuPicture).offset);
  context_.host.ScreenText({});  // the menu's items are pictures: no text to read
  context_.mouse.SetMousePosition(kMenuPointerX, kMenuPointerY);
  if (state_.StripSaved) {
    ReleaseStrip();
    state_.HighlightedItem = 0;
  }
  context_.cursor.ShowCursor();
  context_.palette.FadeIn();
}

void MainMenu::ReleaseStrip() {
  context_.memory.XmsRelease(state_.StripHandle);
  state_.StripSaved = false;
}

}  // namespace dovrel::driver
