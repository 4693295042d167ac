#pragma once
// The window's own keys (never the magazine's): Alt+Enter fullscreen, F12 a
// screenshot, Ctrl+M mute, Ctrl+Minus and Ctrl+Equals the volume. Each says
// what it did in a note over the picture and on standard error.

#include <cstdint>
#include <string>

#include "host/keys/KeyMap.h"
#include "host/machine/Machine.h"

namespace dovrel::host::sdl {

class AudioOutput;
class PointerFilter;
class Presenter;
class Window;

// What the keys act on.
struct HotKeyParts {
  Window* window;  // null before the window opens
  PointerFilter& pointerFilter;
  AudioOutput& audio;
  Presenter& presenter;
  const machine::Machine& machine;
  const std::string& screenshotDir;
  uint64_t nowMs;  // session milliseconds
};

// `repeat`: the key's auto-repeat, which only the volume keys heed.
void ApplyHotKey(keys::HotKey key, bool repeat, const HotKeyParts& parts);

}  // namespace dovrel::host::sdl
