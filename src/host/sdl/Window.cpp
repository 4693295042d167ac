#include "host/sdl/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace dovrel::host::sdl {

std::unique_ptr<Window> Window::Open(const HostSettings& settings, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  // Without a display SDL falls back to a driver that shows nothing; a
  // window nobody can see would leave the reader with a silent hang.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      (asked == nullptr || std::strstr(asked, driver) == nullptr)) {
    error = std::string("no display found (SDL fell back to its ") + driver +
            " driver); start dovrel in a desktop session, or set DOVREL_HOST=headless";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  const int factor = settings.scaleMode == ScaleMode::kFixed ? std::max(settings.scaleFactor, 1) : 1;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.fullscreen) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  }
  SDL_Window* window =
      SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       FrameBuffer::kWidth * factor, FrameBuffer::kHeight * factor, flags);
  SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture =
      renderer != nullptr ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                              FrameBuffer::kWidth, FrameBuffer::kHeight)
                          : nullptr;
  if (texture == nullptr) {
    error = SDL_GetError();
    if (renderer != nullptr) {
      SDL_DestroyRenderer(renderer);
    }
    if (window != nullptr) {
      SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  SDL_SetWindowMinimumSize(window, FrameBuffer::kWidth / 2, FrameBuffer::kHeight / 2);
  // The program draws its own pointer; the system's stays hidden over the window.
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  return std::unique_ptr<Window>(new Window(window, renderer, texture, settings.scaleMode, factor));
}

Window::Window(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture, ScaleMode mode, int factor)
    : window_(window), renderer_(renderer), texture_(texture), mode_(mode), factor_(factor) {}

Window::~Window() {
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) {
    SDL_SetWindowFullscreen(window_, 0);
  }
  SDL_StopTextInput();
  SDL_ShowCursor(SDL_ENABLE);
  SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Window::Geometry Window::CurrentGeometry() const {
  Geometry g;
  SDL_GetWindowSize(window_, &g.window.w, &g.window.h);
  if (SDL_GetRendererOutputSize(renderer_, &g.output.w, &g.output.h) != 0) {
    g.output = g.window;
  }
  g.viewport = ComputeViewport(g.output, g.window, mode_, factor_);
  return g;
}

void Window::Present(const FrameBuffer& frame, const ColourTable& colours, bool changed) {
  if (changed) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
      ConvertFrame(frame, colours, static_cast<uint8_t*>(pixels), pitch);
      SDL_UnlockTexture(texture_);
    }
  }
  const Geometry g = CurrentGeometry();
  const SDL_Rect target{g.viewport.x, g.viewport.y, g.viewport.w, g.viewport.h};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

void Window::ToggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  if (SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    std::fprintf(stderr, "dovrel: cannot switch fullscreen: %s\n", SDL_GetError());
  }
}

FramePoint Window::ToFrame(int x, int y) const {
  const Geometry g = CurrentGeometry();
  return WindowToFrame(x, y, g.window, g.output, g.viewport);
}

void Window::WarpTo(FramePoint at) {
  if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MOUSE_FOCUS)) == 0) {
    return;
  }
  const Geometry g = CurrentGeometry();
  const FramePoint point = FrameToWindow(at, g.window, g.output, g.viewport);
  SDL_WarpMouseInWindow(window_, point.x, point.y);
}

}  // namespace dovrel::host::sdl
