#pragma once
// Loads the window host module (libdovrel-sdl.so, found as ModuleLoader
// says) and makes its host. A module that cannot be loaded, SDL2 missing
// included, throws std::runtime_error with one line saying what is missing
// and what to do.

#include <memory>

#include "host/Host.h"
#include "host/HostSettings.h"

namespace dovrel::driver {

std::unique_ptr<host::Host> LoadSdlHost(const host::HostSettings& settings);

}  // namespace dovrel::driver
