#pragma once
// F12: the raw 640 × 480 frame through the DAC saved as a PNG, named after
// the local time, dovrel-YYYYMMDD-HHMMSS.png (-2, -3, ... when taken), in
// the screenshot folder, which is made when it is not there yet.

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

struct ScreenshotResult {
  bool saved = false;
  std::string note;  // for the window: the file's name, or the failure
};

// Saves the shot in `folder` (empty: the current folder), making the folder
// when needed, and says on standard error where it went (the whole path), or
// why it could not be saved. An entry already under the shot's name, a
// symbolic link among them, is never written through: the next number is.
ScreenshotResult SaveScreenshot(const std::string& folder, const FrameBuffer& frame, DacPalette dac);

}  // namespace dovrel::host::sdl
