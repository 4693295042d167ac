#pragma once
// The frame of the machine's one graphics mode, VESA 101h: 640 × 480 pixels,
// one palette index a pixel, the rows back to back with no gap. Every size
// of the screen is built from these.

#include <cstdint>

namespace dovrel::host::machine {

inline constexpr uint16_t kFrameWidth = 640;
inline constexpr uint16_t kFrameHeight = 480;
inline constexpr uint32_t kFramePixels = uint32_t{kFrameWidth} * kFrameHeight;

}  // namespace dovrel::host::machine
