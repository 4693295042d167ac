#pragma once
// The frame buffer is the machine's (host/machine/FrameBuffer.h); this name
// stays for the code that includes it from here.

#include "host/machine/FrameBuffer.h"

namespace dovrel::host {
using machine::FrameBuffer;
}  // namespace dovrel::host
