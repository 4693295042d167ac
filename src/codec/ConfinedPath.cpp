#include "codec/ConfinedPath.h"

#include <algorithm>

namespace dovrel::codec {

std::optional<std::filesystem::path> ConfinedPath(const std::filesystem::path& folder,
                                                  const std::string& name, std::string& why) {
  const std::filesystem::path relative(name);
  if (name.empty()) {
    why = "is no name";
    return std::nullopt;
  }
  std::error_code error;
  const std::filesystem::path root = std::filesystem::weakly_canonical(folder.empty() ? "." : folder, error);
  if (error) {
    why = "cannot resolve the folder " + folder.string() + ": " + error.message();
    return std::nullopt;
  }
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(root / relative, error);
  if (error) {
    why = "cannot resolve: " + error.message();
    return std::nullopt;
  }
  // An absolute name replaces the root in `root / relative`; it passes only
  // when it lies inside all the same. Inside means: the root's components are a prefix of the resolved ones.
  const auto [rootEnd, resolvedAt] =
      std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
  if (rootEnd != root.end() || resolvedAt == resolved.end()) {
    why = "leads out of the folder " + folder.string() + " (links are resolved)";
    return std::nullopt;
  }
  return resolved;
}

}  // namespace dovrel::codec
