#include "driver/TitleScreen.h"

#include "graphics/PictureCopy.h"

namespace dovrel::driver {

void TitleScreen(screens::ScreenContext& context) {
  context.pictures.SetPictureRows(format::kFullPictureRows);
  context.pictures.ShowPicture(context.directory.Picture(kTitlePicture).offset);
  context.palette.FadeIn();

  // Spins without waiting; the host idles for us when nothing changes.
  input::Mouse& mouse = context.mouse;
  do {
    mouse.ReadMouse();
  } while (mouse.state.left == 0 && mouse.state.right == 0 && !context.host.KeyWaiting());

  if (context.host.KeyWaiting()) {
    static_cast<void>(context.host.ReadKey());
  }
  context.palette.FadeOut();
}

}  // namespace dovrel::driver
