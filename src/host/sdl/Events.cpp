/*
 * Sorts SDL's events and passes on those that matter to the machine, the sound and the picture.
 * Accept is the way in: it deals with window events and quitting itself, drops motions the pointer
 * filter refuses, and sends the rest through Handle. Input that takes effect is also reported to
 * the polls and the recording. The pointer filter is shared by motions, geometry changes and hot
 * keys, and a pointer warp it asks for is carried out once the event has been handled.
 */
#include "host/sdl/Events.h"

#include <SDL.h>

#include <csignal>
#include <optional>
#include <utility>

#include "host/sdl/Audio.h"
#include "host/sdl/HotKeys.h"
#include "host/sdl/Presenter.h"
#include "host/sdl/Window.h"

namespace dovrel::host::sdl {
namespace {

using keys::HotKey;
using keys::Keyboard;
using keys::KeyModifiers;
using keys::PhysicalKey;
using machine::MouseButton;

KeyModifiers ModifiersOf(Uint16 mod) {
  return KeyModifiers{(mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0, (mod & KMOD_SHIFT) != 0};
}

std::optional<MouseButton> ButtonOf(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return MouseButton::kLeft;
    case SDL_BUTTON_RIGHT:
      return MouseButton::kRight;
    case SDL_BUTTON_MIDDLE:
      return MouseButton::kMiddle;
    default:
      return std::nullopt;
  }
}

}  // namespace

// keyboard_ is built from parts_, so parts_ must stay declared before it. The parts are mostly
// references, whose objects must outlive this one.
Events::Events(EventParts parts) : parts_(std::move(parts)), keyboard_(parts_.machine.KeyBufferForInput()) {}

bool Events::LeaveIsNext() {
  SDL_Event next;
  // Peeks over the full range of types without removing anything, so only an event directly at the
  // head of the queue counts. An empty queue or an error returns something other than 1 and reads
  // as no leave.
  return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
         next.type == SDL_WINDOWEVENT && next.window.event == SDL_WINDOWEVENT_LEAVE;
}

bool Events::MotionPasses(int x, int y, bool leaving) {
  // Without a window there is no geometry to judge a motion by, so it passes.
  if (!parts_.window) {
    return true;
  }
  const FramePoint point = parts_.window->ToFrame(x, y);
  const MouseReading cursor = parts_.machine.Mouse().Read();
  // The last argument tells the filter whether the motion would leave the cursor on the frame
  // pixel it already has.
  return pointerFilter_.Pass(parts_.sessionMs(), leaving, point.x == cursor.x && point.y == cursor.y);
}

void Events::WarpIfDue() {
  // TakeWarp comes last, so the filter is not asked for a warp that could not be made for want of
  // a window or mouse.
  if (parts_.window && parts_.machine.HasMouse() && pointerFilter_.TakeWarp(parts_.sessionMs())) {
    const MouseReading at = parts_.machine.Mouse().Read();
    parts_.window->WarpTo(FramePoint{at.x, at.y});
  }
}

void Events::Accept(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      HandleWindowEvent(event.window);
      // Window events do not go through Handle, which checks for a due warp at its end, so the
      // check is made here.
      WarpIfDue();
      return;
    case SDL_MOUSEMOTION:
      // Judged as it comes, against the window's geometry of that moment:
      // SDL's own motion as the pointer leaves, and those of a fullscreen
      // switch, are no reader's.
      if (!MotionPasses(event.motion.x, event.motion.y, LeaveIsNext())) {
        return;
      }
      break;
    case SDL_QUIT:
      // At once, not at the next wait: a program that never waits must still
      // hear it, and a second interrupt must end the process.
      RequestQuit();
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      break;
    default:
      return;
  }
  Handle(event);
}

void Events::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      HandleKeyDown(event.key);
      break;
    case SDL_KEYUP:
      keyboard_.KeyUp();
      break;
    case SDL_TEXTINPUT:
      Typed(keyboard_.Text(event.text.text));
      break;
    case SDL_MOUSEMOTION:
      PointerAt(event.motion.x, event.motion.y, false);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      HandleButton(event.button);
      break;
    default:
      break;
  }
  WarpIfDue();
}

void Events::Typed(const std::string& codes) {
  // A key that put no codes in the buffer is neither noticed nor recorded.
  if (!codes.empty()) {
    parts_.polls.Noticed();
    parts_.machine.KeysCame();
    parts_.recording.Keys(codes);
  }
}

void Events::HandleKeyDown(const SDL_KeyboardEvent& key) {
  // The scancode names the key's place on the keyboard, whatever the layout.
  const Keyboard::Press press =
      keyboard_.KeyDown(static_cast<PhysicalKey>(key.keysym.scancode), ModifiersOf(key.keysym.mod));
  if (press.hotKey != HotKey::kNone) {
    ApplyHotKey(press.hotKey, key.repeat != 0,
                HotKeyParts{parts_.window.get(), pointerFilter_, parts_.audio, parts_.presenter,
                            parts_.machine, parts_.settings.screenshotDir, parts_.sessionMs()});
    // A hot key ends here and never reaches the recording.
    return;
  }
  Typed(std::string(press.typed.codes.begin(), press.typed.codes.begin() + press.typed.count));
}

void Events::HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      RequestQuit();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      parts_.audio.SetInactive(false);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // With muteInactive off this passes false, so the sound goes on in the background.
      parts_.audio.SetInactive(parts_.settings.muteInactive);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MOVED:
      // The same window point may now map to another frame pixel, so the filter learns of the
      // change before later motions are judged.
      pointerFilter_.GeometryChanged(parts_.sessionMs());
      parts_.presenter.Repaint();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
      parts_.presenter.Repaint();
      break;
    default:
      break;
  }
}

void Events::PointerAt(int x, int y, bool leaving) {
  if (!parts_.window || !parts_.machine.HasMouse() || !MotionPasses(x, y, leaving)) {
    return;
  }
  if (parts_.machine.MoveTo(parts_.window->ToFrame(x, y))) {
    parts_.polls.Noticed();
    // Records the position the mouse driver holds after the move, not the point that was asked
    // for.
    parts_.recording.Moved(parts_.machine.Mouse().Read());
  }
}

void Events::HandleButton(const SDL_MouseButtonEvent& button) {
  const auto which = ButtonOf(button.button);
  if (!which || !parts_.machine.HasMouse()) {
    return;
  }
  // The pointer is moved first, so the click lands where it was made. If the filter refuses the
  // position, the button still counts, at the cursor's present place.
  PointerAt(button.x, button.y, false);
  const bool down = button.state == SDL_PRESSED;
  if (parts_.machine.SetButton(*which, down)) {
    parts_.polls.Noticed();
    parts_.recording.Button(*which, down);
  }
}

void Events::RequestQuit() {
  // Closing the last window makes SDL send SDL_QUIT as well, so a second request must not be
  // recorded again.
  if (keyboard_.Quitting()) {
    return;
  }
  keyboard_.RequestQuit();
  parts_.trace("quit");
  parts_.polls.Noticed();
  parts_.recording.Quit();
  // The program now unwinds on its own; a second Ctrl+C ends one that does
  // not. (An ignored SIGINT, as in a background job, stays ignored.)
  struct sigaction current {};
  // A null new action only reads the current one.
  if (sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
    std::signal(SIGINT, SIG_DFL);
  }
}

}  // namespace dovrel::host::sdl
