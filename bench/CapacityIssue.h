#pragma once
// The capacity issue: 40 pictures (cartoon, gradient and photo in turn), 100
// galleries and 3 texts, built once with the issue builder from the
// deterministic corpus and written as dovrel4.dat into a temporary folder of
// its own, removed when the object goes.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "authoring/IssueBuilder.h"

namespace dovrel::bench {

class CapacityIssue {
 public:
  CapacityIssue();
  ~CapacityIssue();
  CapacityIssue(const CapacityIssue&) = delete;
  CapacityIssue& operator=(const CapacityIssue&) = delete;

  [[nodiscard]] const std::filesystem::path& Folder() const { return folder_; }
  [[nodiscard]] std::filesystem::path Path() const { return folder_ / "dovrel4.dat"; }
  [[nodiscard]] uint32_t TotalSize() const { return built_.directory.totalSize; }
  [[nodiscard]] size_t FileSize() const { return built_.file.size(); }
  // Every entry's stream and its exploded size, in loading order.
  struct Stream {
    std::span<const uint8_t> bytes;
    size_t explodedSize;
  };
  [[nodiscard]] std::vector<Stream> Streams() const;

 private:
  authoring::BuiltIssue built_;
  std::filesystem::path folder_;
};

}  // namespace dovrel::bench
