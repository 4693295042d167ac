#pragma once
// The window of mode 0x101: 640 × 480 logical, resizable, HiDPI-aware,
// showing the frame through the DAC in a streaming texture, scaled with
// nearest filtering into the viewport and letterboxed in black. It hides
// the system pointer while it exists. SDL types stay in Window.cpp.

#include <cstdint>
#include <memory>
#include <string>

#include "host/FrameBuffer.h"
#include "host/HostSettings.h"
#include "host/sdl/DacColour.h"
#include "host/sdl/MouseMap.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace dovrel::host::sdl {

class Window {
 public:
  // Starts SDL's video and opens the window (fullscreen if asked); null with
  // SDL's reason in `error` when it cannot.
  static std::unique_ptr<Window> Open(const HostSettings& settings, std::string& error);
  // Leaves fullscreen, gives the pointer back, closes the window and SDL's video.
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Shows the frame; `changed` uploads it (through `colours`) first.
  void Present(const FrameBuffer& frame, const ColourTable& colours, bool changed);
  void ToggleFullscreen();

  // A window point (SDL mouse coordinates) as a frame pixel, and back.
  [[nodiscard]] FramePoint ToFrame(int x, int y) const;
  // Moves the system pointer over frame pixel `at`, if the window has focus
  // (a window in the background does not take the pointer away).
  void WarpTo(FramePoint at);

 private:
  Window(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture, ScaleMode mode, int factor);
  struct Geometry {
    Size window;
    Size output;
    Rect viewport;
  };
  [[nodiscard]] Geometry CurrentGeometry() const;

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  ScaleMode mode_;
  int factor_;
};

}  // namespace dovrel::host::sdl
