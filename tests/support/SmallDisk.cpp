/*
 * Creates the folder, mounts a tmpfs on it when running as root, and at destruction unmounts it
 * only if that mount succeeded.
 */
#include "support/SmallDisk.h"

#include <sys/mount.h>
#include <unistd.h>

namespace dovrel::testing {

SmallDisk::SmallDisk(const std::filesystem::path& folder, const char* size) : folder_(folder) {
  std::filesystem::create_directories(folder);
  mounted_ = ::geteuid() == 0 && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, size) == 0;
}

SmallDisk::~SmallDisk() {
  if (mounted_) {
    ::umount(folder_.c_str());
  }
}

}  // namespace dovrel::testing
