#pragma once
// A key pressed and let go, as SDL's event queue gets it from a keyboard.

#include <SDL.h>

namespace dovrel::host::sdl {

inline void PushKeyPress(SDL_Scancode scancode, SDL_Keycode key, Uint16 modifiers = KMOD_NONE) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = key;
  event.key.keysym.mod = modifiers;
  event.key.state = SDL_PRESSED;
  SDL_PushEvent(&event);
  event.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  SDL_PushEvent(&event);
}

}  // namespace dovrel::host::sdl
