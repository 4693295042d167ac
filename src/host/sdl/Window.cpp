/*
 * Opens the host's SDL window, draws frames and notes into it, and maps points between window and
 * frame. Open starts SDL's video, gathers the SDL objects in a Parts and hands that to a Window,
 * whose destructor takes it all down again. Present uploads a changed frame, then draws picture
 * and note from one Geometry. CurrentGeometry measures that afresh at each call, for the pointer
 * mapping too, so a resize needs no notice here. Fullscreen works in two ways, chosen by the
 * `windowManager` flag, which Open sets before the first toggle.
 */
#include "host/sdl/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/sdl/Note.h"
#include "host/sdl/WindowManager.h"

namespace dovrel::host::sdl {

// Null marks an object that does not exist yet, so Open can drop a half-built Parts at any point
// and the destructor frees just what was made.
struct Window::Parts {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  ScaleMode mode = ScaleMode::kInteger;
  ScaleFilter filter = ScaleFilter::kSharp;
  int factor = 1;
  bool windowManager = true;
  // Stays in force when the renderer reports no limits; DrawPicture hands it to SharpPrescale.
  int maxTextureSide = 4096;
  // Sharp scaling's intermediate picture, `prescale` times the frame.
  SDL_Texture* prescaled = nullptr;
  // Zero while no intermediate texture exists.
  int prescale = 0;
  bool prescaledStale = true;
  // The note's picture, for `noteText`.
  SDL_Texture* note = nullptr;
  std::string noteText;
  NoteImage noteImage;
  // Without a window manager: covering the display ourselves, and the place
  // to go back to.
  bool covering = false;
  // Position and size in window coordinates, saved on the way into covering; without meaning while
  // `covering` is false.
  SDL_Rect windowed{};

  ~Parts() {
    // Destroying a renderer frees its textures as well, so the textures go first, then the
    // renderer, then the window it draws to. Another order would hand SDL pointers that are
    // already dead.
    for (SDL_Texture* t : {note, prescaled, texture}) {
      if (t != nullptr) {
        SDL_DestroyTexture(t);
      }
    }
    if (renderer != nullptr) {
      SDL_DestroyRenderer(renderer);
    }
    if (window != nullptr) {
      SDL_DestroyWindow(window);
    }
  }
};

namespace {

// SDL reports failure as a negative index; that and a null window both come out as display 0.
int DisplayOf(SDL_Window* window) {
  const int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
  return std::max(display, 0);
}

// When SDL cannot tell, or reports an empty area, the frame's own size stands in, so the factor is
// still chosen from a positive area.
Size UsableArea(int display) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
    return Size{FrameBuffer::kWidth, FrameBuffer::kHeight};
  }
  return Size{usable.w, usable.h};
}

void NoteClampedScale(const char* what, int asked, int used, Size usable) {
  std::fprintf(stderr, "dovrel: %s %d does not fit the display (usable area %d x %d); the window uses %d\n",
               what, asked, usable.w, usable.h, used);
}

}  // namespace

std::unique_ptr<Window> Window::Open(const HostSettings& settings, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  // Without a display SDL falls back to a driver that shows nothing; a
  // window nobody can see would leave the reader with a silent hang.
  const char* driver = SDL_GetCurrentVideoDriver();
  // The hint tells a fallback from a wish: with "dummy" asked for and "dummy" running, the window
  // opens; with no hint, the same driver is an error. A substring match is enough because the hint
  // may list several drivers.
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      (asked == nullptr || std::strstr(asked, driver) == nullptr)) {
    error = std::string("no display found (SDL fell back to its ") + driver +
            " driver); start dovrel in a desktop session, or set DOVREL_HOST=headless";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  auto parts = std::make_unique<Parts>();
  parts->mode = settings.scaleMode;
  parts->filter = settings.filter;
  // No window exists yet to ask about, so the first display is measured.
  const Size usable = UsableArea(0);
  // The borders are still unknown and count as zero in this first choice.
  WindowFactor chosen = ChooseWindowFactor(usable, Size{}, settings.scaleMode, settings.scaleFactor);
  parts->window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   FrameBuffer::kWidth * chosen.factor, FrameBuffer::kHeight * chosen.factor,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  // Each step passes a null on to the next, so the one check of the texture below catches a
  // failure of any of the three.
  parts->renderer = parts->window != nullptr ? SDL_CreateRenderer(parts->window, -1, 0) : nullptr;
  parts->texture = parts->renderer != nullptr ? SDL_CreateTexture(parts->renderer, SDL_PIXELFORMAT_ARGB8888,
                                                                  SDL_TEXTUREACCESS_STREAMING,
                                                                  FrameBuffer::kWidth, FrameBuffer::kHeight)
                                              : nullptr;
  if (parts->texture == nullptr) {
    // SDL's message is copied before the teardown, whose own calls could replace it. The window
    // must be gone before the video subsystem is.
    error = SDL_GetError();
    parts.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // The frame the window manager draws around the window is known once the
  // window is shown; a window that does not fit with it gets smaller.
  SDL_PumpEvents();
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  // Fails where the video system cannot tell the borders; the first choice then stands. With
  // borders of 1 left, 1 right, 30 top and 1 bottom, the second choice reckons with 2 x 31 more.
  if (SDL_GetWindowBordersSize(parts->window, &top, &left, &bottom, &right) == 0) {
    const WindowFactor framed = ChooseWindowFactor(usable, Size{left + right, top + bottom},
                                                   settings.scaleMode, settings.scaleFactor);
    if (framed.factor != chosen.factor) {
      chosen = framed;
      SDL_SetWindowSize(parts->window, FrameBuffer::kWidth * chosen.factor,
                        FrameBuffer::kHeight * chosen.factor);
      SDL_SetWindowPosition(parts->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
  }
  // Reported after both choices, so the message comes once and names the factor really used.
  if (chosen.clamped) {
    NoteClampedScale("scale", settings.scaleFactor, chosen.factor, usable);
  }
  parts->factor = chosen.factor;
  parts->windowManager = HasWindowManager(parts->window);
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(parts->renderer, &info) == 0 && info.max_texture_width > 0 &&
      info.max_texture_height > 0) {
    // The smaller of the two limits holds for both width and height.
    parts->maxTextureSide = std::min(info.max_texture_width, info.max_texture_height);
  }
  SDL_SetTextureScaleMode(parts->texture, SDL_ScaleModeNearest);
  SDL_SetWindowMinimumSize(parts->window, FrameBuffer::kWidth / 2, FrameBuffer::kHeight / 2);
  // The program draws its own pointer; the system's stays hidden over the window.
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  // From here the Window owns the parts, and its destructor also undoes the cursor, text input and
  // video set up above.
  std::unique_ptr<Window> opened(new Window(std::move(parts)));
  // Has to follow the setting of `windowManager`, by which ToggleFullscreen picks its way.
  if (settings.fullscreen) {
    opened->ToggleFullscreen();
  }
  return opened;
}

Window::Window(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

Window::~Window() {
  if ((SDL_GetWindowFlags(parts_->window) & SDL_WINDOW_FULLSCREEN) != 0) {
    SDL_SetWindowFullscreen(parts_->window, 0);
  }
  SDL_StopTextInput();
  SDL_ShowCursor(SDL_ENABLE);
  // Done by hand because members are destroyed after this body has run, which would be after SDL's
  // video had ended.
  parts_.reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Window::Geometry Window::CurrentGeometry() const {
  Geometry g;
  // Window size is in the units of mouse coordinates, output size in pixels. On a HiDPI display a
  // 640 x 480 window may have a 1280 x 960 output, so the two must not be mixed.
  SDL_GetWindowSize(parts_->window, &g.window.w, &g.window.h);
  if (SDL_GetRendererOutputSize(parts_->renderer, &g.output.w, &g.output.h) != 0) {
    g.output = g.window;
  }
  g.viewport = ComputeViewport(g.output, g.window, parts_->mode, parts_->factor);
  return g;
}

void Window::Present(const FrameBuffer& frame, const ColourTable& colours, bool changed,
                     const std::string& note) {
  Parts& p = *parts_;
  if (changed) {
    void* pixels = nullptr;
    int pitch = 0;
    // The pitch may be more than the width times 4, so ConvertFrame is given it. If the lock
    // fails, the texture keeps the earlier frame and that is drawn.
    if (SDL_LockTexture(p.texture, nullptr, &pixels, &pitch) == 0) {
      ConvertFrame(frame, colours, static_cast<uint8_t*>(pixels), pitch);
      SDL_UnlockTexture(p.texture);
    }
  }
  const Geometry g = CurrentGeometry();
  // The clear makes the black bars around the picture. It is needed at each present, since SDL
  // does not promise what the back buffer holds after the last one.
  SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
  SDL_RenderClear(p.renderer);
  DrawPicture(g, changed);
  DrawNote(g, note);
  SDL_RenderPresent(p.renderer);
}

void Window::DrawPicture(const Geometry& g, bool changed) {
  Parts& p = *parts_;
  const SDL_Rect target{g.viewport.x, g.viewport.y, g.viewport.w, g.viewport.h};
  int prescale = SharpPrescale(g.viewport, p.filter, p.maxTextureSide);
  if (prescale > 1 && prescale != p.prescale) {
    if (p.prescaled != nullptr) {
      SDL_DestroyTexture(p.prescaled);
    }
    p.prescaled = SDL_CreateTexture(p.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                    FrameBuffer::kWidth * prescale, FrameBuffer::kHeight * prescale);
    // After a failure the zero differs from any prescale above 1, so the next call tries again.
    p.prescale = p.prescaled != nullptr ? prescale : 0;
    p.prescaledStale = true;
    if (p.prescaled != nullptr) {
      SDL_SetTextureScaleMode(p.prescaled, SDL_ScaleModeLinear);
    }
  }
  if (prescale > 1 && p.prescaled == nullptr) {
    prescale = 1;  // no render targets here: one smooth step from the frame
  }
  if (prescale > 1) {
    if (changed || p.prescaledStale) {
      SDL_SetTextureScaleMode(p.texture, SDL_ScaleModeNearest);
      // The copy goes into the intermediate texture until the target is set back to null; without
      // that, the next copy would not reach the window.
      SDL_SetRenderTarget(p.renderer, p.prescaled);
      SDL_RenderCopy(p.renderer, p.texture, nullptr, nullptr);
      SDL_SetRenderTarget(p.renderer, nullptr);
      p.prescaledStale = false;
    }
    // The smooth step: a prescale of 2 makes a 1280 x 960 picture, which is stretched linearly to
    // the viewport.
    SDL_RenderCopy(p.renderer, p.prescaled, nullptr, &target);
    return;
  }
  SDL_SetTextureScaleMode(p.texture, prescale == 1 ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  SDL_RenderCopy(p.renderer, p.texture, nullptr, &target);
}

void Window::DrawNote(const Geometry& g, const std::string& note) {
  Parts& p = *parts_;
  if (note.empty()) {
    return;
  }
  // The texture is kept between calls, also while no note shows, so drawing the same words again
  // costs one copy.
  if (note != p.noteText || p.note == nullptr) {
    // Qualified to reach the free function; the bare name would find this method.
    p.noteImage = sdl::DrawNote(note);
    if (p.note != nullptr) {
      SDL_DestroyTexture(p.note);
    }
    p.note = SDL_CreateTexture(p.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, p.noteImage.w,
                               p.noteImage.h);
    // `noteText` is set last, and a null texture forces a rebuild, so a failure here is tried
    // again at the next call.
    if (p.note == nullptr) {
      return;
    }
    SDL_UpdateTexture(p.note, nullptr, p.noteImage.pixels.data(), p.noteImage.w * 4);
    SDL_SetTextureBlendMode(p.note, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(p.note, SDL_ScaleModeNearest);
    p.noteText = note;
  }
  // Readable at any size: a few output pixels a font pixel, in the corner
  // of the picture (of the window when the picture is cropped).
  const int scale = std::max(1, g.output.h / 300);
  const int margin = 4 * scale;
  // A cropped picture has a negative viewport origin; the zero keeps the note on the window.
  const SDL_Rect place{std::max(g.viewport.x, 0) + margin, std::max(g.viewport.y, 0) + margin,
                       p.noteImage.w * scale, p.noteImage.h * scale};
  SDL_RenderCopy(p.renderer, p.note, nullptr, &place);
}

bool Window::Fullscreen() const {
  const Parts& p = *parts_;
  return p.covering || (SDL_GetWindowFlags(p.window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::ToggleFullscreen() {
  Parts& p = *parts_;
  if (p.windowManager) {
    // The desktop variant's flag contains this bit, so one test covers both kinds of fullscreen.
    const bool fullscreen = (SDL_GetWindowFlags(p.window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (SDL_SetWindowFullscreen(p.window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
      std::fprintf(stderr, "dovrel: cannot switch fullscreen: %s\n", SDL_GetError());
    }
    return;
  }
  // Nobody would act on SDL's request: the window covers the display itself,
  // which needs no window manager, and goes back to where it was.
  if (p.covering) {
    SDL_SetWindowSize(p.window, p.windowed.w, p.windowed.h);
    SDL_SetWindowPosition(p.window, p.windowed.x, p.windowed.y);
    p.covering = false;
    return;
  }
  SDL_Rect display{};
  if (SDL_GetDisplayBounds(DisplayOf(p.window), &display) != 0) {
    std::fprintf(stderr, "dovrel: cannot switch fullscreen: %s\n", SDL_GetError());
    return;
  }
  // Saved before the window moves, and after the display query, so a failed query changes nothing.
  SDL_GetWindowPosition(p.window, &p.windowed.x, &p.windowed.y);
  SDL_GetWindowSize(p.window, &p.windowed.w, &p.windowed.h);
  SDL_SetWindowPosition(p.window, display.x, display.y);
  SDL_SetWindowSize(p.window, display.w, display.h);
  SDL_RaiseWindow(p.window);
  p.covering = true;
}

FramePoint Window::ToFrame(int x, int y) const {
  const Geometry g = CurrentGeometry();
  return WindowToFrame(x, y, g.window, g.output, g.viewport);
}

void Window::WarpTo(FramePoint at) {
  // Either kind of focus, keyboard or mouse, is enough.
  if ((SDL_GetWindowFlags(parts_->window) & (SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MOUSE_FOCUS)) == 0) {
    return;
  }
  const Geometry g = CurrentGeometry();
  const FramePoint point = FrameToWindow(at, g.window, g.output, g.viewport);
  SDL_WarpMouseInWindow(parts_->window, point.x, point.y);
}

std::vector<uint32_t> Window::ReadOutput(Size& size) const {
  size = CurrentGeometry().output;
  // A negative side would turn into a huge size_t, so it counts as zero. An empty result means
  // failure, though `size` is still filled in.
  std::vector<uint32_t> pixels(static_cast<size_t>(std::max(size.w, 0)) *
                               static_cast<size_t>(std::max(size.h, 0)));
  if (pixels.empty() || SDL_RenderReadPixels(parts_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                             pixels.data(), size.w * 4) != 0) {
    pixels.clear();
  }
  return pixels;
}

}  // namespace dovrel::host::sdl
