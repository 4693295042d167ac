#pragma once
// The window's events as the machine's input: SDL's key presses and typed
// text into the BIOS buffer (the hot keys kept back), the pointer's motions
// and buttons into the mouse driver (those PointerFilter lets through), the
// window's own events (close, focus, geometry, exposure) and the quit
// request. Each is taken at once, as the driver's interrupt took the hand's,
// noticed by the polls and written down by the recording.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/HostSettings.h"
#include "host/LivePolls.h"
#include "host/LiveRecording.h"
#include "host/keys/Keyboard.h"
#include "host/machine/Machine.h"
#include "host/sdl/PointerFilter.h"

union SDL_Event;
struct SDL_KeyboardEvent;
struct SDL_MouseButtonEvent;
struct SDL_WindowEvent;

namespace dovrel::host::sdl {

class AudioOutput;
class Presenter;
class Window;

// What the events act on, all the window host's.
struct EventParts {
  machine::Machine& machine;
  LivePolls& polls;
  LiveRecording& recording;
  const std::unique_ptr<Window>& window;  // empty before the window opens
  AudioOutput& audio;
  Presenter& presenter;
  const HostSettings& settings;
  std::function<uint64_t()> sessionMs;
  std::function<void(std::string_view)> trace;
};

class Events {
 public:
  explicit Events(EventParts parts);

  // An event from SDL, taken at once: the program sees it at this service
  // point, and the recording names the point, so a replay shows it there too.
  void Accept(const SDL_Event& event);
  // Puts the pointer back on the cursor if PointerFilter says it is due.
  void WarpIfDue();

 private:
  void Handle(const SDL_Event& event);
  void HandleKeyDown(const SDL_KeyboardEvent& key);
  void HandleWindowEvent(const SDL_WindowEvent& event);
  void HandleButton(const SDL_MouseButtonEvent& button);
  void PointerAt(int x, int y, bool leaving);
  // Whether SDL's window-leave notice is next in the queue: the motion just
  // taken is SDL's own, clamped to the window's edge.
  static bool LeaveIsNext();
  // Whether a motion may reach the mouse driver (PointerFilter).
  bool MotionPasses(int x, int y, bool leaving);
  void RequestQuit();
  void Typed(const std::string& codes);

  EventParts parts_;
  keys::Keyboard keyboard_;
  PointerFilter pointerFilter_;
};

}  // namespace dovrel::host::sdl
