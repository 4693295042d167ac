#include "format/SpriteIndex.h"

#include "format/RecordLayout.h"

namespace dovrel::store {

SpriteIndex ParseSpriteIndex(std::span<const uint8_t, kSpriteIndexSize> bytes) {
  return layout::ReadSpriteIndex(bytes);
}

std::array<uint8_t, kSpriteIndexSize> SerializeSpriteIndex(const SpriteIndex& index) {
  return layout::WriteSpriteIndex(index);
}

}  // namespace dovrel::store
