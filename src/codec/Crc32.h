#pragma once
// CRC-32 exactly as zlib's crc32() computes it (reflected polynomial
// EDB88320h, initial and final XOR with FFFFFFFFh), so traces and checks can
// be compared with any other tool's.

#include <cstdint>
#include <span>

namespace dovrel::codec {

// The CRC of `bytes`; pass an earlier result as `crc` to continue a running
// CRC over several pieces (Crc32(b, Crc32(a)) == Crc32(a + b)).
uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);

}  // namespace dovrel::codec
