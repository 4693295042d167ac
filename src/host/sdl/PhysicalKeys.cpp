// The key map's physical keys carry USB HID usage numbers, which are SDL's
// scancodes too: checked here, beside SDL, so that SdlHost's cast of a
// scancode names the right key and the key map itself needs no SDL.

#include <SDL_scancode.h>

#include "host/keys/KeyMap.h"

namespace dovrel::host::sdl {
namespace {

using keys::PhysicalKey;

constexpr bool Same(PhysicalKey key, SDL_Scancode scancode) {
  return static_cast<int>(key) == scancode;
}
static_assert(Same(PhysicalKey::kM, SDL_SCANCODE_M));
static_assert(Same(PhysicalKey::kEnter, SDL_SCANCODE_RETURN));
static_assert(Same(PhysicalKey::kEscape, SDL_SCANCODE_ESCAPE));
static_assert(Same(PhysicalKey::kBackspace, SDL_SCANCODE_BACKSPACE));
static_assert(Same(PhysicalKey::kTab, SDL_SCANCODE_TAB));
static_assert(Same(PhysicalKey::kSpace, SDL_SCANCODE_SPACE));
static_assert(Same(PhysicalKey::kMinus, SDL_SCANCODE_MINUS));
static_assert(Same(PhysicalKey::kEquals, SDL_SCANCODE_EQUALS));
static_assert(Same(PhysicalKey::kF1, SDL_SCANCODE_F1));
static_assert(Same(PhysicalKey::kF10, SDL_SCANCODE_F10));
static_assert(Same(PhysicalKey::kF12, SDL_SCANCODE_F12));
static_assert(Same(PhysicalKey::kInsert, SDL_SCANCODE_INSERT));
static_assert(Same(PhysicalKey::kHome, SDL_SCANCODE_HOME));
static_assert(Same(PhysicalKey::kPageUp, SDL_SCANCODE_PAGEUP));
static_assert(Same(PhysicalKey::kDelete, SDL_SCANCODE_DELETE));
static_assert(Same(PhysicalKey::kEnd, SDL_SCANCODE_END));
static_assert(Same(PhysicalKey::kPageDown, SDL_SCANCODE_PAGEDOWN));
static_assert(Same(PhysicalKey::kRight, SDL_SCANCODE_RIGHT));
static_assert(Same(PhysicalKey::kLeft, SDL_SCANCODE_LEFT));
static_assert(Same(PhysicalKey::kDown, SDL_SCANCODE_DOWN));
static_assert(Same(PhysicalKey::kUp, SDL_SCANCODE_UP));
static_assert(Same(PhysicalKey::kKeypadMinus, SDL_SCANCODE_KP_MINUS));
static_assert(Same(PhysicalKey::kKeypadPlus, SDL_SCANCODE_KP_PLUS));
static_assert(Same(PhysicalKey::kKeypadEnter, SDL_SCANCODE_KP_ENTER));

}  // namespace
}  // namespace dovrel::host::sdl
