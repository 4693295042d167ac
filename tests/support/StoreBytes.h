#pragma once
// Bytes into an extended-memory block and back, as a fixture fills the store
// the drawing code reads from.

#include <cstdint>
#include <span>
#include <vector>

#include "store/ExtendedMemory.h"

namespace dovrel::testing {

// Copies `bytes` into block `handle` at `offset`.
inline void PutInBlock(store::ExtendedMemory& memory, uint16_t handle, uint32_t offset,
                       std::span<const uint8_t> bytes) {
  memory.XmsMove({.length = static_cast<uint32_t>(bytes.size()),
                  .sourceHandle = 0,
                  .sourceOffset = 0,
                  .destHandle = handle,
                  .destOffset = offset,
                  .sourceMemory = bytes,
                  .destMemory = {}});
}

}  // namespace dovrel::testing
