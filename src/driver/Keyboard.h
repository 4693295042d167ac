#pragma once
// The Escape test of every polling loop. One implementation serves the menu
// and the reader screens; it lives with the screens because they sit below
// the driver, and the driver takes it from there.

#include "screens/ScreenContext.h"

namespace dovrel::driver {

// If a key is waiting, reads exactly one key code and says whether it was
// Escape (27); with no key waiting, reads nothing and says false. An
// extended key reads as 0, leaving its scan code for the next call.
using screens::EscapePressed;

}  // namespace dovrel::driver
