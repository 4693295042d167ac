/*
 * Saves a frame as a PNG under a name made from the local time. SaveScreenshot lets ScreenshotPath
 * pick a name, converts the frame through the palette and writes it, and an empty error text from
 * the writer means success. ScreenshotPath touches no disk itself: it asks the taken callback
 * about each name.
 */
#include "host/sdl/Screenshot.h"

#include <cstdio>
#include <system_error>

#include "codec/Png.h"
#include "host/sdl/DacColour.h"

namespace dovrel::host::sdl {

std::filesystem::path ScreenshotPath(const std::filesystem::path& folder, const std::tm& local,
                                     const std::function<bool(const std::filesystem::path&)>& taken) {
  char stamp[32] = {};
  std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
  const std::string base = std::string("dovrel-") + stamp;
  std::filesystem::path path = folder / (base + ".png");
  // The plain name counts as the first: if it and the -2 name are taken, -3 is returned.
  for (int n = 2; taken(path); ++n) {
    path = folder / (base + "-" + std::to_string(n) + ".png");
  }
  return path;
}

bool SaveScreenshot(const std::string& folder, const FrameBuffer& frame, DacPalette dac) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::filesystem::path path =
      ScreenshotPath(folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder), local,
                     [](const std::filesystem::path& candidate) {
                       // With an error_code, exists returns false on failure instead of throwing,
                       // so the search ends there and the write gives the verdict.
                       std::error_code ignored;
                       return std::filesystem::exists(candidate, ignored);
                     });
  const std::vector<uint8_t> rgb = FrameToRgb(frame, dac);
  const std::string error = codec::WritePngRgb(path.string(), FrameBuffer::kWidth, FrameBuffer::kHeight, rgb);
  if (error.empty()) {
    std::fprintf(stderr, "dovrel: screenshot saved to %s\n", path.string().c_str());
  } else {
    std::fprintf(stderr, "dovrel: cannot save the screenshot: %s (DOVREL_SCREENSHOTS names the folder)\n",
                 error.c_str());
  }
  return error.empty();
}

}  // namespace dovrel::host::sdl
