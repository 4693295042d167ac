#pragma once
// Whether a window manager looks after the window. SDL's fullscreen asks
// the window manager for it; on an X display without one nobody answers,
// the window keeps its size while SDL believes otherwise, and the picture
// and the pointer mapping go wrong. Without one the window covers the
// display itself.

struct SDL_Window;

namespace dovrel::host::sdl {

// Only X11 can be asked (through the EWMH check window); any other video
// system is taken to have one.
bool HasWindowManager(SDL_Window* window);

}  // namespace dovrel::host::sdl
