#pragma once
// The window host reads the time of day where every live host does
// (host/LocalClock.h).

#include "host/LocalClock.h"

namespace dovrel::host::sdl {

using host::LocalMsSinceMidnight;

}  // namespace dovrel::host::sdl
