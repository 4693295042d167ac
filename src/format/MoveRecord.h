#pragma once
// The extended-memory move record. On DOS it is the 16-byte XMS structure
// (length, sourceHandle, sourceOffset, destHandle, destOffset); a
// conventional-memory side was a real-mode segment:offset. Here handle 0
// names an ordinary buffer given as a span, so every move is bounds-checked
// on both sides.

#include <cstdint>
#include <span>

namespace dovrel::format {

// The numbers are the fields' offsets in the DOS structure; here the record
// is never laid out in bytes, the move is a call.
struct MoveRecord {
  uint32_t length = 0;                    //  0: bytes to copy
  uint16_t sourceHandle = 0;              //  4: block to copy from; 0 = sourceMemory
  uint32_t sourceOffset = 0;              //  6: byte offset in the source block or buffer
  uint16_t destHandle = 0;                // 10: block to copy to; 0 = destMemory
  uint32_t destOffset = 0;                // 12: byte offset in the destination block or buffer
  std::span<const uint8_t> sourceMemory;  // ordinary memory, when sourceHandle is 0
  std::span<uint8_t> destMemory;          // ordinary memory, when destHandle is 0
};

}  // namespace dovrel::format
