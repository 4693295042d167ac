#include "format/DataDirectory.h"

#include <algorithm>

#include "format/RecordLayout.h"

namespace dovrel::store {

DataDirectory ParseDirectory(std::span<const uint8_t, kDirectorySize> bytes) {
  return layout::ReadDirectory(bytes);
}

std::array<uint8_t, kDirectorySize> SerializeDirectory(const DataDirectory& directory) {
  return layout::WriteDirectory(directory);
}

std::vector<uint32_t> LoadedEntryOffsets(const DataDirectory& directory) {
  std::vector<uint32_t> offsets = {directory.spriteBank.offset};
  const auto add = [&offsets](const auto& table, size_t count) {
    for (size_t n = 0; n < std::min(count, table.size()); ++n) {
      offsets.push_back(table[n].offset);
    }
  };
  add(directory.pictures, directory.pictureCount);
  add(directory.galleries, directory.galleryCount);
  add(directory.texts, directory.textCount);
  return offsets;
}

}  // namespace dovrel::store
