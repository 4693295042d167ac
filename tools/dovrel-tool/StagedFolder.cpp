#include "StagedFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Cli.h"
#include "FileIo.h"
#include "codec/Escaped.h"
#include "codec/Leftovers.h"

namespace dovrel::tool {
namespace {

namespace fs = std::filesystem;

// Every staged file; a folder that cannot be listed whole is a failure, as
// a file left out would be lost when the staging folder goes.
std::vector<fs::path> StagedFiles(const fs::path& root) {
  std::vector<fs::path> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error)) {
      files.push_back(it->path().lexically_relative(root));
    }
  }
  if (error) {
    throw ToolFailure{codec::Escaped(root.string()) + ": cannot list the files written: " + error.message()};
  }
  return files;
}

std::string Sibling(const fs::path& target, const std::string& kind, int attempt) {
  return "." + target.filename().string() + "." + kind + "-" + std::to_string(::getpid()) + "-" +
         std::to_string(attempt);
}

codec::LeftoverPattern Pattern(const fs::path& target, const std::string& kind) {
  return {"." + target.filename().string() + "." + kind + "-", "-", ""};
}

fs::path FolderOf(const fs::path& target) {
  return target.has_parent_path() ? target.parent_path() : fs::path{"."};
}

// A killed run's staging folders go; a target it had moved aside (a swap
// by two renames, killed between them) comes back, or goes once the new
// one is in place.
void ClearLeftovers(const fs::path& target) {
  const fs::path folder = FolderOf(target);
  std::error_code error;
  for (const fs::path& aside : codec::Leftovers(folder, Pattern(target, "old"))) {
    if (!fs::exists(fs::symlink_status(target, error))) {
      fs::rename(aside, target, error);
    } else if (fs::is_directory(fs::symlink_status(aside, error))) {
      fs::remove_all(aside, error);
    }
  }
  for (const fs::path& staging : codec::Leftovers(folder, Pattern(target, "staging"))) {
    if (fs::is_directory(fs::symlink_status(staging, error))) {
      fs::remove_all(staging, error);
    }
  }
}

std::string Kind(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory:
      return "a folder";
    case fs::file_type::symlink:
      return "a symbolic link";
    default:
      return "a file";
  }
}

// One of the target's own entries (not a folder) made again in the new
// tree: a hard link for a regular file, so nothing is copied and the file
// stays the same file; a copy where links cannot be made.
void Recreate(const fs::path& from, const fs::path& to) {
  struct stat info {};
  if (::lstat(from.c_str(), &info) != 0) {
    throw ToolFailure{codec::Escaped(from.string()) + ": cannot read: " + std::strerror(errno) +
                      "; nothing changed"};
  }
  std::error_code error;
  if (S_ISREG(info.st_mode)) {
    if (::link(from.c_str(), to.c_str()) != 0) {
      fs::copy_file(from, to, error);
    }
  } else if (S_ISLNK(info.st_mode)) {
    fs::create_symlink(fs::read_symlink(from, error), to, error);
  } else if (::mknod(to.c_str(), info.st_mode, info.st_rdev) != 0) {
    error = std::error_code(errno, std::generic_category());
  }
  if (error) {
    throw ToolFailure{codec::Escaped(from.string()) +
                      ": cannot be kept in the new folder: " + error.message() + "; nothing changed"};
  }
}

}  // namespace

StagedFolder::StagedFolder(const fs::path& target) : target_(target) {
  std::filesystem::path name = target.filename();
  if (name.empty()) {
    name = target.parent_path().filename();
    target_ = target.parent_path();
  }
  const fs::path parent = target_.parent_path();
  if (!parent.empty()) {
    MakeFolder(parent);
  }
  std::error_code error;
  if (fs::is_symlink(target_, error) && fs::is_directory(target_, error)) {
    target_ = fs::canonical(target_, error);  // the folder it names is the one replaced, the link stays
  }
  ClearLeftovers(target_);
  if (fs::exists(target_, error) && !fs::is_directory(target_, error)) {
    throw ToolFailure{codec::Escaped(target_.string()) + ": exists and is not a folder"};
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = FolderOf(target_) / Sibling(target_, "staging", attempt);
    if (fs::create_directory(candidate, error)) {
      staging_ = candidate;
      return;
    }
    if (error) {
      break;
    }
  }
  throw ToolFailure{codec::Escaped(target_.string()) + ": cannot create a folder beside it" +
                    (error ? ": " + error.message() : std::string{})};
}

StagedFolder::~StagedFolder() {
  std::error_code ignored;
  fs::remove_all(staging_, ignored);
}

std::vector<fs::path> StagedFolder::Existing() const {
  std::vector<fs::path> existing;
  for (const fs::path& file : StagedFiles(staging_)) {
    std::error_code ignored;
    if (fs::exists(fs::symlink_status(target_ / file, ignored))) {
      existing.push_back(file);
    }
  }
  return existing;
}

void StagedFolder::RefuseOverwrites(bool force, const std::string& forceHint) const {
  const std::vector<fs::path> existing = Existing();
  if (force || existing.empty()) {
    return;
  }
  throw ToolFailure{codec::Escaped((target_ / existing.front()).string()) + " exists" +
                    (existing.size() > 1 ? " (and " + std::to_string(existing.size() - 1) + " more)" : "") +
                    ": nothing written; " + forceHint};
}

// The target's entries under `relative` that the staged tree does not
// replace, made again in it. Only the staging folder changes.
void StagedFolder::CarryOver(const fs::path& relative, const std::vector<std::string>& cleared) const {
  std::error_code error;
  for (auto it = fs::directory_iterator(target_ / relative, error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    const fs::path name = relative / it->path().filename();
    if (relative.empty() && std::find(cleared.begin(), cleared.end(), name.string()) != cleared.end()) {
      continue;
    }
    const fs::file_type own = it->symlink_status(error).type();
    const fs::file_type staged = fs::symlink_status(staging_ / name, error).type();
    error.clear();
    const bool ownFolder = own == fs::file_type::directory;
    if (staged != fs::file_type::not_found && ownFolder != (staged == fs::file_type::directory)) {
      throw ToolFailure{codec::Escaped((target_ / name).string()) + ": is " + Kind(own) + " where " +
                        Kind(staged) +
                        " is to be written; nothing changed (move it away, or choose another folder)"};
    }
    if (ownFolder) {
      if (staged == fs::file_type::not_found &&
          !fs::create_directory(staging_ / name, target_ / name, error)) {
        throw ToolFailure{codec::Escaped((target_ / name).string()) + ": cannot be kept in the new folder: " +
                          (error ? error.message() : std::string{"a name taken"}) + "; nothing changed"};
      }
      CarryOver(name, {});
    } else if (staged == fs::file_type::not_found) {
      Recreate(target_ / name, staging_ / name);
    }
  }
  if (error) {
    throw ToolFailure{codec::Escaped((target_ / relative).string()) +
                      ": cannot be read whole: " + error.message() + "; nothing changed"};
  }
}

// The one step that changes the target: the two folders exchanged at once.
// Where the file system cannot, the target is moved aside first; a kill
// between the two renames is put right by the next run (ClearLeftovers).
void StagedFolder::Exchange() {
  if (::renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
    return;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
    throw ToolFailure{codec::Escaped(target_.string()) + ": cannot be replaced: " + std::strerror(errno) +
                      "; nothing changed"};
  }
  std::error_code error;
  fs::path aside;
  for (int attempt = 0; attempt < 100 && aside.empty(); ++attempt) {
    const fs::path candidate = FolderOf(target_) / Sibling(target_, "old", attempt);
    if (!fs::exists(fs::symlink_status(candidate, error))) {
      aside = candidate;
    }
  }
  fs::rename(target_, aside, error);
  if (error) {
    throw ToolFailure{codec::Escaped(target_.string()) + ": cannot be replaced: " + error.message() +
                      "; nothing changed"};
  }
  fs::rename(staging_, target_, error);
  if (error) {
    std::error_code ignored;
    fs::rename(aside, target_, ignored);
    throw ToolFailure{codec::Escaped(target_.string()) + ": cannot be replaced: " + error.message() +
                      "; nothing changed"};
  }
  staging_ = aside;  // the old tree, removed as the staging folder is
}

void StagedFolder::MoveIntoPlace(const std::vector<std::string>& cleared) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(target_, error))) {
    fs::rename(staging_, target_, error);
    if (error) {
      throw ToolFailure{codec::Escaped(target_.string()) + ": cannot write: " + error.message()};
    }
    return;
  }
  CarryOver({}, cleared);
  struct stat info {};
  if (::stat(target_.c_str(), &info) == 0) {
    // The folder keeps its owner (where this user may give it) and its
    // permissions.
    [[maybe_unused]] const int owned = ::chown(staging_.c_str(), info.st_uid, info.st_gid);
    ::chmod(staging_.c_str(), info.st_mode & 07777);
  }
  Exchange();
  // The staging name now holds the old tree; the destructor removes it.
}

}  // namespace dovrel::tool
