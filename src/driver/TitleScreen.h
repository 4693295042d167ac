#pragma once
// The title picture, between start-up and the main menu: shown and faded in,
// held until a mouse button or a key, then faded out. No pointer is drawn on
// it, and the mouse handler is not installed yet.

#include "screens/ScreenContext.h"

namespace dovrel::driver {

// Picture 3 of the directory is the title.
inline constexpr int kTitlePicture = 3;

// Leaves PictureRows at 480 and the screen faded out (the picture's pixels
// stay). A key that ended the wait is read and discarded; an extended key
// leaves its scan code waiting.
void TitleScreen(screens::ScreenContext& context);

}  // namespace dovrel::driver
