/*
 * Wraps a run of the viewer for a calling screen, keeping in `save` what the caller needs to put
 * its own screen back.
 */
#include "screens/ViewerVisit.h"

namespace dovrel::screens {

namespace {
constexpr uint32_t kDimStepMs = 6;
}  // namespace

void DimTextForVisit(ScreenContext& context) {
  for (uint8_t k = 5; k <= 10; ++k) {
    context.palette.DimTextColours(k, 11);
    context.host.Delay(kDimStepMs);
  }
}

void RaiseInkAfterVisit(ScreenContext& context, uint32_t stepMs) {
  for (uint8_t k = 1; k <= 5; ++k) {
    context.palette.ScaleColour(format::kTextInk, static_cast<uint8_t>(k + 7), 12);
    context.host.Delay(stepMs);
  }
}

void VisitViewer(ScreenContext& context, SharedScreenState& shared, PageTurningViewer& viewer,
                 ScreenSave& save, uint16_t gallery) {
  save.SavedScreenPalette = context.palette.ScreenPalette();
  // Hidden before SaveStrip, so that the pointer is not saved as part of the picture.
  context.cursor.HideCursor();
  save.ScreenSaveHandle = context.pictures.SaveStrip(0, format::kFullPictureRows);
  save.SavedMouse = context.mouse.state;
  shared.SelectedEntry = static_cast<uint8_t>(gallery & 0xFF);
  // Comes after the palette was saved, so `save` keeps the undimmed colours.
  DimTextForVisit(context);
  shared.ViewerFromMenu = 0;
  viewer.Run();
}

}  // namespace dovrel::screens
