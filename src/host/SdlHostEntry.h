#pragma once
// The entry point of the window host module (host/sdl/module/SdlHostEntry.cpp): a host
// made with `new`, for the caller to own and delete; exceptions of the host's
// constructor pass through.

#include "host/Host.h"
#include "host/HostSettings.h"

extern "C" {
using DovrelCreateSdlHostFunction = dovrel::host::Host* (*)(const dovrel::host::HostSettings* settings);
dovrel::host::Host* DovrelCreateSdlHost(const dovrel::host::HostSettings* settings);
}

// The name the loader looks the entry point up by.
inline constexpr const char* kDovrelCreateSdlHostName = "DovrelCreateSdlHost";
