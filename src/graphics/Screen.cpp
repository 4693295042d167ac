#include "graphics/Screen.h"

namespace dovrel::graphics {

bool Screen::SetVideoMode(uint16_t mode) {
  // The host answers as the BIOS did: only its status decides, and the mode
  // description is that of 101h, the one mode it offers.
  ready_ = host_.SetMode(mode);
  if (ready_) {
    mode_ = ScreenMode{};
  }
  return ready_;
}

}  // namespace dovrel::graphics
