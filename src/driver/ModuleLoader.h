#pragma once
// Finds one of the viewer's modules and looks up an entry point in it. A
// module is looked for where the installed viewer keeps its modules,
// relative to the executable, then beside the executable and one folder up
// (the build folder, for programs built in its subfolders). Loaded modules
// stay loaded for the rest of the run.

#include <string>

namespace dovrel::driver {

// The entry point `symbol` of module `file`, or null with `reason` set to
// one line saying what is missing.
void* LoadModuleEntry(const std::string& file, const char* symbol, std::string& reason);

}  // namespace dovrel::driver
