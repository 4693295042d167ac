#pragma once
// A tiny tmpfs, for tests of what a full disk does to an output (never a
// device: a rename over /dev/full once replaced it). Mounting needs root;
// elsewhere Mounted() is false and the test skips.

#include <filesystem>

namespace dovrel::testing {

class SmallDisk {
 public:
  // Mounts a tmpfs of `size` ("size=64k") at folder, creating it.
  SmallDisk(const std::filesystem::path& folder, const char* size = "size=64k");
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  [[nodiscard]] bool Mounted() const { return mounted_; }
  [[nodiscard]] const std::filesystem::path& Path() const { return folder_; }
  [[nodiscard]] std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
};

}  // namespace dovrel::testing
