#pragma once
// SDL's offscreen video driver with its software renderer, for as long as
// the object lives: no display needed, but SDL's real paths. Without GL:
// Mesa's GL driver leaks at exit, which would fail the sanitizer build for
// no fault of ours.

#include <stdlib.h>

namespace dovrel::host::sdl {

class OffscreenVideo {
 public:
  OffscreenVideo() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  }
  ~OffscreenVideo() {
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_RENDER_DRIVER");
    unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
  }
  OffscreenVideo(const OffscreenVideo&) = delete;
  OffscreenVideo& operator=(const OffscreenVideo&) = delete;
};

}  // namespace dovrel::host::sdl
