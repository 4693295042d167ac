/*
 * Gets the window host from a shared library at run time, turning a failed load into an exception
 * the caller can print.
 */
#include "driver/HostModule.h"

#if DOVREL_MODULES

#include <stdexcept>
#include <string>

#include "driver/ModuleLoader.h"
#include "host/SdlHostEntry.h"

namespace dovrel::driver {

std::unique_ptr<host::Host> LoadSdlHost(const host::HostSettings& settings) {
  std::string reason;
  const auto create = reinterpret_cast<DovrelCreateSdlHostFunction>(
      LoadModuleEntry("libdovrel-sdl.so", kDovrelCreateSdlHostName, reason));
  if (create == nullptr) {
    // `reason` was filled by the failed load and forms the middle of the message.
    throw std::runtime_error("cannot open a window: " + reason +
                             " (install SDL2 with apt-get install libsdl2-2.0-0, or reinstall dovrel;"
                             " DOVREL_HOST=headless runs without a window)");
  }
  // The caller owns the host from here on.
  return std::unique_ptr<host::Host>(create(&settings));
}

}  // namespace dovrel::driver

#endif
