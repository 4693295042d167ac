#pragma once
// A folder of outputs written beside its target first and put in its place
// whole, so that a failure or a kill at any moment leaves the target as it
// was or as it is meant to be, never a mix, and no file in the target is
// replaced unless asked. The target's other files are carried into the new
// tree (as hard links) before one exchange of the two folders; the old tree
// goes only after it.

#include <filesystem>
#include <string>
#include <vector>

namespace dovrel::tool {

class StagedFolder {
 public:
  // Creates the staging folder next to target (and target's parents). The
  // leftovers of runs of the same target that were killed go first: their
  // staging folders are removed, and a target they had moved aside is put
  // back.
  explicit StagedFolder(const std::filesystem::path& target);
  ~StagedFolder();
  StagedFolder(const StagedFolder&) = delete;
  StagedFolder& operator=(const StagedFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& Path() const { return staging_; }
  // Staged files that already exist in the target (relative paths).
  [[nodiscard]] std::vector<std::filesystem::path> Existing() const;
  // Throws ToolFailure naming the first existing file, unless force.
  void RefuseOverwrites(bool force, const std::string& forceHint) const;
  // Puts the staged tree in the target's place, with the target's own files
  // that it does not replace; `cleared` sub-folders of the target are not
  // carried over, as their old files would no longer belong. A staged file
  // where the target has a folder (or the other way round) is refused,
  // with nothing changed.
  void MoveIntoPlace(const std::vector<std::string>& cleared = {});

 private:
  void CarryOver(const std::filesystem::path& relative, const std::vector<std::string>& cleared) const;
  void Exchange();

  std::filesystem::path target_;
  std::filesystem::path staging_;
};

}  // namespace dovrel::tool
