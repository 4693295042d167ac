#pragma once
// A folder of outputs written beside its target first and moved into place
// only when all of it was written, so that a failure halfway leaves the
// target as it was, and no file in the target is replaced unless asked.

#include <filesystem>
#include <string>
#include <vector>

namespace dovrel::tool {

class StagedFolder {
 public:
  // Creates the staging folder next to target (and target's parents).
  explicit StagedFolder(const std::filesystem::path& target);
  ~StagedFolder();
  StagedFolder(const StagedFolder&) = delete;
  StagedFolder& operator=(const StagedFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& Path() const { return staging_; }
  // Staged files that already exist in the target (relative paths).
  [[nodiscard]] std::vector<std::filesystem::path> Existing() const;
  // Throws ToolFailure naming the first existing file, unless force.
  void RefuseOverwrites(bool force, const std::string& forceHint) const;
  // Moves every staged file into the target; `cleared` sub-folders of the
  // target are emptied first, as their old files would no longer belong.
  void MoveIntoPlace(const std::vector<std::string>& cleared = {});

 private:
  std::filesystem::path target_;
  std::filesystem::path staging_;
};

}  // namespace dovrel::tool
