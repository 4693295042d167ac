#include "driver/HostModule.h"

#if DOVREL_SDL_MODULE

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/sdl/module/SdlHostEntry.h"

namespace dovrel::driver {

namespace {

std::vector<std::filesystem::path> ModuleCandidates() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path folder = error ? std::filesystem::path(".") : executable.parent_path();
  return {folder / DOVREL_MODULE_DIR_FROM_BINARY / DOVREL_SDL_MODULE_FILE, folder / DOVREL_SDL_MODULE_FILE};
}

}  // namespace

std::unique_ptr<host::Host> LoadSdlHost(const host::HostSettings& settings) {
  const std::vector<std::filesystem::path> candidates = ModuleCandidates();
  std::string reason = std::string(DOVREL_SDL_MODULE_FILE) + " is in neither " +
                       candidates.front().parent_path().lexically_normal().string() + " nor " +
                       candidates.back().parent_path().string();
  for (const std::filesystem::path& candidate : candidates) {
    std::error_code error;
    if (!std::filesystem::exists(candidate, error)) {
      continue;
    }
    // The module stays loaded for the rest of the run: the host's code and
    // every object it made live in it.
    void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      reason = ::dlerror();
      break;
    }
    const auto create =
        reinterpret_cast<DovrelCreateSdlHostFunction>(::dlsym(module, kDovrelCreateSdlHostName));
    if (create == nullptr) {
      reason = candidate.string() + " is not the window module of this viewer";
      break;
    }
    return std::unique_ptr<host::Host>(create(&settings));
  }
  throw std::runtime_error("cannot open a window: " + reason +
                           " (install SDL2 with apt-get install libsdl2-2.0-0, or reinstall dovrel;"
                           " DOVREL_HOST=headless runs without a window)");
}

}  // namespace dovrel::driver

#endif
