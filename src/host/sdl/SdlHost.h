#pragma once
// The real machine: an SDL2 window showing the frame buffer through the DAC,
// SDL audio, the keyboard and mouse mapped to DOS codes.

#include <memory>
#include <string>

#include "host/Host.h"
#include "host/HostSettings.h"

namespace dovrel::host::sdl {

// Creates the SDL host. The window opens at SetMode(0x101); when it cannot,
// SetMode returns false and the reason goes to standard error.
std::unique_ptr<Host> CreateSdlHost(const HostSettings& settings);

}  // namespace dovrel::host::sdl
