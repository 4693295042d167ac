#pragma once
// The Escape test of every polling loop, the menu's and the reader screens'.

#include "host/Host.h"

namespace dovrel::input {

// If a key is waiting, reads exactly one key code and says whether it was
// Escape (27); with no key waiting, reads nothing and says false. An
// extended key reads as 0, leaving its scan code for the next call.
bool EscapePressed(host::Host& host);

}  // namespace dovrel::input
