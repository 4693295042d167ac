/*
 * Saves one frame as a PNG in a run of steps: make the folder, pick a free name, encode, write.
 * The local string `failure` carries the state between them: the later steps run only if the
 * folder step left it empty, and any text in it at the end is reported. The window's note stays
 * short, while standard error gets the path or the reason.
 */
#include "host/sdl/Screenshot.h"

#include <cstdio>
#include <system_error>

#include "codec/Escaped.h"
#include "codec/OutputFile.h"
#include "codec/Png.h"
#include "host/sdl/DacColour.h"

namespace dovrel::host::sdl {

std::filesystem::path ScreenshotPath(const std::filesystem::path& folder, const std::tm& local,
                                     const std::function<bool(const std::filesystem::path&)>& taken) {
  char stamp[32] = {};
  std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
  const std::string base = std::string("dovrel-") + stamp;
  std::filesystem::path path = folder / (base + ".png");
  // Counts from 2 because the plain name is the first shot of that second: base.png, then
  // base-2.png, base-3.png. The loop has no limit of its own, so `taken` must answer false in the
  // end.
  for (int n = 2; taken(path); ++n) {
    path = folder / (base + "-" + std::to_string(n) + ".png");
  }
  return path;
}

ScreenshotResult SaveScreenshot(const std::string& folder, const FrameBuffer& frame, DacPalette dac) {
  const std::filesystem::path where =
      folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
  std::error_code error;
  std::filesystem::create_directories(where, error);
  std::string failure;
  if (error) {
    failure = "cannot make the folder " + codec::Escaped(where.string(), std::string::npos) + ": " +
              error.message();
  }
  std::filesystem::path path;
  if (failure.empty()) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Any entry counts as taken, a dangling link too: the shot never lands
    // where a link planted under its name points.
    path = ScreenshotPath(where, local, [](const std::filesystem::path& candidate) {
      std::error_code ignored;
      return std::filesystem::symlink_status(candidate, ignored).type() !=
             std::filesystem::file_type::not_found;
    });
    const std::vector<uint8_t> rgb = FrameToRgb(frame, dac);
    const codec::PngBytes png = codec::EncodePngRgb(FrameBuffer::kWidth, FrameBuffer::kHeight, rgb);
    // An encoding error becomes the failure itself and no write is tried; otherwise the write's
    // own result decides, empty meaning success.
    failure = png.error.empty() ? codec::WriteWholeFile(path.string(), png.bytes, codec::FinalLink::kRefuse)
                                : png.error;
    if (!failure.empty()) {
      failure = path.string() + ": " + failure;
    }
  }
  if (!failure.empty()) {
    std::fprintf(stderr, "dovrel: cannot save the screenshot: %s (DOVREL_SCREENSHOTS names the folder)\n",
                 codec::Escaped(failure, std::string::npos).c_str());
    return {false, "screenshot failed"};
  }
  // Only the message depends on this: if no absolute path can be had, the path as built is shown
  // and the shot still counts as saved.
  std::filesystem::path shown = std::filesystem::absolute(path, error);
  if (error) {
    shown = path;
  }
  std::fprintf(stderr, "dovrel: screenshot saved to %s\n",
               codec::Escaped(shown.string(), std::string::npos).c_str());
  return {true, "saved " + path.filename().string()};
}

}  // namespace dovrel::host::sdl
