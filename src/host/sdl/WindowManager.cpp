/*
 * Asks the X server whether a window manager following EWMH is running, by reading one property of
 * the root window; with no X11 support built in, or on another video system, the answer is yes.
 */
#include "host/sdl/WindowManager.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(DOVREL_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace dovrel::host::sdl {

bool HasWindowManager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
    return true;
  }
#if defined(DOVREL_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) {
    Display* display = info.info.x11.display;
    // A window manager that follows EWMH names its check window on the root.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) {
      return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &after, &data);
    // Xlib can hand back a buffer even for zero items, so the pointer decides, not the count.
    if (data != nullptr) {
      XFree(data);
    }
    // An absent property still returns Success, with type None, so the status alone proves
    // nothing.
    return status == Success && type == XA_WINDOW && count == 1;
  }
#endif
  return true;
}

}  // namespace dovrel::host::sdl
