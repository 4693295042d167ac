#include "format/DataDirectory.h"

#include "format/RecordLayout.h"

namespace dovrel::store {

DataDirectory ParseDirectory(std::span<const uint8_t, kDirectorySize> bytes) {
  return layout::ReadDirectory(bytes);
}

std::array<uint8_t, kDirectorySize> SerializeDirectory(const DataDirectory& directory) {
  return layout::WriteDirectory(directory);
}

}  // namespace dovrel::store
