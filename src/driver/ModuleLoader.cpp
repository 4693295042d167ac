#include "driver/ModuleLoader.h"

#include "driver/ModuleFileCheck.h"

#if DOVREL_MODULES

#include <dlfcn.h>

#include <filesystem>
#include <vector>

namespace dovrel::driver {

void* LoadModuleEntry(const std::string& file, const char* symbol, std::string& reason) {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path folder = error ? std::filesystem::path(".") : executable.parent_path();
  const std::filesystem::path installed = (folder / DOVREL_MODULE_DIR_FROM_BINARY).lexically_normal();
  for (const std::filesystem::path& where : {installed, folder, folder.parent_path()}) {
    const std::filesystem::path candidate = where / file;
    if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, error))) {
      continue;
    }
    // Looked at before dlopen opens it: a FIFO would block it for ever, a
    // file cut short (or a library it needs) would kill the viewer with
    // SIGBUS. The libraries are asked for only while it is not loaded.
    reason = ModuleFileProblem(candidate.string());
    if (!reason.empty()) {
      return nullptr;
    }
    void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (module == nullptr) {
      reason = ModuleLibrariesProblem(candidate.string());
      if (!reason.empty()) {
        return nullptr;
      }
      module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (module == nullptr) {
      reason = ::dlerror();
      return nullptr;
    }
    void* entry = ::dlsym(module, symbol);
    if (entry == nullptr) {
      reason = candidate.string() + " is not a module of this viewer";
    }
    return entry;
  }
  reason = file + " is in neither " + installed.string() + " nor " + folder.string();
  return nullptr;
}

}  // namespace dovrel::driver

#endif
