#pragma once
// A name from a source file or a script, kept inside the folder it belongs
// to: symbolic links are resolved, and a name that leads out of the folder
// ("..", a link pointing elsewhere, an absolute path elsewhere) is refused.

#include <filesystem>
#include <optional>
#include <string>

namespace dovrel::codec {

// folder / name with links resolved, when it stays inside folder (itself
// resolved); otherwise nothing, and `why` says so.
std::optional<std::filesystem::path> ConfinedPath(const std::filesystem::path& folder,
                                                  const std::string& name, std::string& why);

}  // namespace dovrel::codec
