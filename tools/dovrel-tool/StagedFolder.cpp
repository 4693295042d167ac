/*
 * Gathers output files in a hidden folder beside the target and then renames them into it. The
 * constructor creates that folder; the caller writes under Path(), calls RefuseOverwrites if
 * existing files matter, and then MoveIntoPlace. Existing and MoveIntoPlace both work on the
 * relative paths from StagedFiles, so the same path serves in both folders. The destructor removes
 * whatever is still staged, on success and on failure alike.
 */
#include "StagedFolder.h"

#include <unistd.h>

#include "Cli.h"
#include "FileIo.h"
#include "codec/Escaped.h"

namespace dovrel::tool {
namespace {

// Every staged file; a folder that cannot be listed whole is a failure, as
// a file left out would be lost when the staging folder goes.
std::vector<std::filesystem::path> StagedFiles(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // Only regular files are listed, so an empty staged folder is not carried over when files are
    // moved one by one.
    if (it->is_regular_file(error)) {
      files.push_back(it->path().lexically_relative(root));
    }
  }
  if (error) {
    throw ToolFailure{codec::Escaped(root.string()) + ": cannot list the files written: " + error.message()};
  }
  return files;
}

}  // namespace

StagedFolder::StagedFolder(const std::filesystem::path& target) : target_(target) {
  std::filesystem::path name = target.filename();
  // A trailing slash leaves the file name empty: "out/" becomes name "out" and target "out".
  if (name.empty()) {
    name = target.parent_path().filename();
    target_ = target.parent_path();
  }
  const std::filesystem::path parent = target_.parent_path();
  if (!parent.empty()) {
    MakeFolder(parent);
  }
  std::error_code error;
  if (std::filesystem::exists(target_, error) && !std::filesystem::is_directory(target_, error)) {
    throw ToolFailure{codec::Escaped(target_.string()) + ": exists and is not a folder"};
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        (parent.empty() ? std::filesystem::path{"."} : parent) /
        ("." + name.string() + ".staging-" + std::to_string(::getpid()) + "-" + std::to_string(attempt));
    // create_directory returns false without an error when the folder already exists, and the next
    // number is tried; a real error ends the loop. For target a/b and process 42 the first try is
    // a/.b.staging-42-0.
    if (std::filesystem::create_directory(candidate, error)) {
      staging_ = candidate;
      return;
    }
    if (error) {
      break;
    }
  }
  // Without an error code here, all 100 names were taken.
  throw ToolFailure{codec::Escaped(target_.string()) + ": cannot create a folder beside it" +
                    (error ? ": " + error.message() : std::string{})};
}

StagedFolder::~StagedFolder() {
  // A destructor must not throw, so errors are dropped. After a rename of the whole folder there
  // is nothing left to remove.
  std::error_code ignored;
  std::filesystem::remove_all(staging_, ignored);
}

std::vector<std::filesystem::path> StagedFolder::Existing() const {
  std::vector<std::filesystem::path> existing;
  for (const std::filesystem::path& file : StagedFiles(staging_)) {
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling link in the target also counts as
    // existing; a rename would replace it.
    if (std::filesystem::exists(std::filesystem::symlink_status(target_ / file, ignored))) {
      existing.push_back(file);
    }
  }
  return existing;
}

void StagedFolder::RefuseOverwrites(bool force, const std::string& forceHint) const {
  const std::vector<std::filesystem::path> existing = Existing();
  if (force || existing.empty()) {
    return;
  }
  throw ToolFailure{codec::Escaped((target_ / existing.front()).string()) + " exists" +
                    (existing.size() > 1 ? " (and " + std::to_string(existing.size() - 1) + " more)" : "") +
                    ": nothing written; " + forceHint};
}

void StagedFolder::MoveIntoPlace(const std::vector<std::string>& cleared) {
  std::error_code error;
  // With no target yet, one rename puts everything in place at once. If it fails, the files are
  // moved one by one below.
  if (!std::filesystem::exists(target_, error)) {
    std::filesystem::rename(staging_, target_, error);
    if (!error) {
      return;
    }
  }
  // Clearing comes before the moves; afterwards it would delete files just put into these
  // sub-folders.
  for (const std::string& sub : cleared) {
    std::filesystem::remove_all(target_ / sub, error);
  }
  for (const std::filesystem::path& file : StagedFiles(staging_)) {
    // A rename does not create the parent folder. It does replace an existing file, so any refusal
    // must come earlier, from RefuseOverwrites.
    MakeFolder((target_ / file).parent_path());
    std::filesystem::rename(staging_ / file, target_ / file, error);
    if (error) {
      throw ToolFailure{codec::Escaped((target_ / file).string()) + ": cannot write: " + error.message()};
    }
  }
}

}  // namespace dovrel::tool
