/*
 * Fills a table of three module-player functions, looked up by name in a shared library at run
 * time or linked in directly, as DOVREL_MODULES decides.
 */
#include "driver/ModulePlayer.h"

#if DOVREL_MODULES
#include "driver/ModuleLoader.h"
#endif

namespace dovrel::driver {

MusicLibrary LoadMusicLibrary([[maybe_unused]] std::string& reason) {
#if DOVREL_MODULES
  MusicLibrary library;
  library.open = reinterpret_cast<decltype(library.open)>(
      LoadModuleEntry("libdovrel-openmpt.so", "DovrelOpenModulePlayer", reason));
  if (library.open != nullptr) {
    library.close = reinterpret_cast<decltype(library.close)>(
        LoadModuleEntry("libdovrel-openmpt.so", "DovrelCloseModulePlayer", reason));
  }
  if (library.close != nullptr) {
    library.inspect = reinterpret_cast<decltype(library.inspect)>(
        LoadModuleEntry("libdovrel-openmpt.so", "DovrelInspectModule", reason));
  }
  // Each lookup runs only if the one before it succeeded, so a null inspect covers a failure at
  // any step; the caller gets three pointers or none.
  if (library.inspect == nullptr) {
    library = {};
  }
  return library;
#else
  return {DovrelOpenModulePlayer, DovrelCloseModulePlayer, DovrelInspectModule};
#endif
}

}  // namespace dovrel::driver
