#pragma once
// F12: the raw 640 × 480 frame through the DAC saved as a PNG, named after
// the local time, dovrel-YYYYMMDD-HHMMSS.png (-2, -3, ... when taken).

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "host/FrameBuffer.h"
#include "host/Host.h"

namespace dovrel::host::sdl {

// The first free name in `folder` for a shot taken at `local`.
std::filesystem::path ScreenshotPath(const std::filesystem::path& folder, const std::tm& local,
                                     const std::function<bool(const std::filesystem::path&)>& taken);

// Saves the shot in `folder` (empty: the current folder) and says on
// standard error where it went, or why it could not be saved; true when saved.
bool SaveScreenshot(const std::string& folder, const FrameBuffer& frame, DacPalette dac);

}  // namespace dovrel::host::sdl
