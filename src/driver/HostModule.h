#pragma once
// Loads the window host module (libdovrel-sdl.so) and makes its host. The
// module is looked for where the installed viewer keeps it, relative to the
// executable, and then beside the executable (the build folder). A module
// that cannot be loaded, SDL2 missing included, throws std::runtime_error
// with one line saying what is missing and what to do.

#include <memory>

#include "host/Host.h"
#include "host/HostSettings.h"

namespace dovrel::driver {

std::unique_ptr<host::Host> LoadSdlHost(const host::HostSettings& settings);

}  // namespace dovrel::driver
