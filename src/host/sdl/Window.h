#pragma once
// The window of mode 0x101: 640 × 480 logical, resizable, HiDPI-aware,
// showing the frame through the DAC in a streaming texture, scaled into the
// viewport (nearest, or sharp: nearest to a whole factor, then one smooth
// step) and letterboxed in black, with the host's note drawn over it. It
// opens at the largest whole factor the display's usable area holds, and
// hides the system pointer while it exists. SDL types stay in Window.cpp.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

  // Shows the frame; `changed` uploads it (through `colours`) first. A
  // non-empty `note` is drawn over the picture's top left corner.
  void Present(const FrameBuffer& frame, const ColourTable& colours, bool changed, const std::string& note);
  // Fullscreen on or off: the window manager's, or without one the window
  // itself covering the display.
  void ToggleFullscreen();
  // Whether the window is fullscreen now (or covers the display).
  [[nodiscard]] bool Fullscreen() const;

  // A window point (SDL mouse coordinates) as a frame pixel, and back.
  [[nodiscard]] FramePoint ToFrame(int x, int y) const;
  // Moves the system pointer over frame pixel `at`, if the window has focus
  // (a window in the background does not take the pointer away).
  void WarpTo(FramePoint at);

  // For tests: what the last Present showed, as ARGB pixels of the
  // renderer's output.
  [[nodiscard]] std::vector<uint32_t> ReadOutput(Size& size) const;

 private:
  struct Parts;
  explicit Window(std::unique_ptr<Parts> parts);
  struct Geometry {
    Size window;
    Size output;
    Rect viewport;
  };
  [[nodiscard]] Geometry CurrentGeometry() const;
  void DrawPicture(const Geometry& g, bool changed);
  void DrawNote(const Geometry& g, const std::string& note);

  std::unique_ptr<Parts> parts_;
};

}  // namespace dovrel::host::sdl
