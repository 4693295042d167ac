#pragma once
// The browser: the page is the machine's screen, keyboard, mouse and sound
// card. The program runs on the page's main thread; Asyncify lets its waits
// (polls that find nothing new, delays, retraces, a key read) hand the thread
// back to the browser until an input event, a display frame or the deadline.

#include <memory>

#include "host/Host.h"
#include "host/HostSettings.h"

namespace dovrel::host::web {

std::unique_ptr<Host> CreateWebHost(const HostSettings& settings);

}  // namespace dovrel::host::web
