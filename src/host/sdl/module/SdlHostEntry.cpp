// The window host as a module the viewer loads when a window is first asked
// for, so that runs without one never load SDL2 and its libraries. The one
// entry point hands over a host the caller owns.

#include "host/SdlHostEntry.h"

#include "host/sdl/SdlHost.h"

extern "C" [[gnu::visibility("default")]] dovrel::host::Host* DovrelCreateSdlHost(
    const dovrel::host::HostSettings* settings) {
  return dovrel::host::sdl::CreateSdlHost(*settings).release();
}
