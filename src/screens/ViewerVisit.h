#pragma once
// The parts of a reader screen's visit to the viewer for a link that the
// linked text reader and the contents screens share: the whole screen saved
// and the text dimmed before, the text dimmed again after, and colour 194
// raised once the screen is back.

#include <cstdint>

#include "screens/ScreenContext.h"
#include "screens/ScreenSave.h"
#include "screens/Viewer.h"

namespace dovrel::screens {

// Saves palette, screen (rows 0..479 into a new strip block) and mouse into
// `save`, dims the text colours, and runs the viewer on `gallery`'s low byte
// (ViewerFromMenu 0). The caller restores and releases afterwards.
void VisitViewer(ScreenContext& context, SharedScreenState& shared, PageTurningViewer& viewer,
                 ScreenSave& save, uint16_t gallery);
// The six compounding steps (5..10)/11 that dim the text colours, each
// followed by a 6 ms wait.
void DimTextForVisit(ScreenContext& context);
// Colour 194 raised from 8/12 of ReferencePalette to full in five steps,
// each uploading the whole ScreenPalette and followed by `stepMs`.
void RaiseInkAfterVisit(ScreenContext& context, uint32_t stepMs);

}  // namespace dovrel::screens
