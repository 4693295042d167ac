#pragma once
// The main menu, the magazine's main loop: the menu picture with five items,
// the item under the pointer highlighted by a sprite drawn over it (the rows
// under it kept in a strip block meanwhile), a left click opening the item's
// screen. The fifth item, Escape and the right button leave.
//
// Every change of the screen here happens between HideCursor and
// ShowCursor; each strip restore waits for the retrace first.

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include "format/ScreenLayout.h"
#include "screens/ScreenContext.h"

namespace dovrel::driver {

// Picture 2 of the directory is the menu.
inline constexpr int kMenuPicture = 2;
// Rows a highlight strip covers, from its top row.
inline constexpr uint16_t kMenuStripRows = 80;
// Where the pointer starts, between items 2 and 3.
inline constexpr int16_t kMenuPointerX = 320;
inline constexpr int16_t kMenuPointerY = 200;

// The screens items 1 to 4 open, supplied by the driver. Each is called with
// SelectedEntry and ViewerFromMenu already set, and returns with the cursor
// hidden and mouse.state.right cleared. An empty one opens nothing, but the
// menu still fades out before and redraws itself after.
struct MenuScreens {
  std::function<void()> LinkedTextReader;   // item 1
  std::function<void()> SectionContents;    // items 2 and 3 (SelectedEntry 2 or 3)
  std::function<void()> PageTurningViewer;  // item 4 (SelectedEntry 12)
};

// Lives for the whole run. HighlightedItem is not 0 exactly when StripSaved
// is set, except after item 5, whose highlight stays until the shutdown.
struct MenuState {
  uint8_t HighlightedItem = 0;  // the item whose highlight is on the screen, 0 for none
  bool StripSaved = false;      // a strip block is held
  uint16_t StripTop = 0;        // its first screen row; it covers kMenuStripRows rows
  uint16_t StripHandle = 0;     // its block, released by the menu itself
  bool QuitRequested = false;   // set by item 5
};

class MainMenu {
 public:
  // The context and the shared state must outlive the menu.
  MainMenu(screens::ScreenContext& context, screens::SharedScreenState& shared, MenuScreens screens)
      : context_(context), shared_(shared), screens_(std::move(screens)) {}

  // MainMenu: entered once after the title has faded out, with the cursor
  // hidden; installs the cursor's event handler and returns when the reader
  // leaves, with no strip block held.
  void Run();

  [[nodiscard]] const MenuState& State() const { return state_; }

 private:
  void Enter();
  // One pass of the loop; false when the menu is to end.
  bool Pass();
  // Puts the held strip back (during the retrace) and releases it.
  void RestoreHighlightStrip();
  void SaveStripAndHighlight(const format::MenuZone& zone);
  void OpenItem();
  // After a screen: the menu picture again, the pointer at its start, the
  // strip released without restoring (the picture was just redrawn).
  void Redraw();
  void ReleaseStrip();

  screens::ScreenContext& context_;
  screens::SharedScreenState& shared_;
  MenuScreens screens_;
  MenuState state_;
};

}  // namespace dovrel::driver
