#pragma once
// The 640 × 480 × 256 graphics screen. On the flat frame buffer of the host
// the bank window is gone: every drawing operation addresses a pixel by its
// linear address y × 640 + x, and host::FrameBuffer drops any access at or
// past 307200, so a damaged sprite or string can never reach outside it.

#include <cstdint>

#include "format/ScreenLayout.h"
#include "host/Host.h"

namespace dovrel::graphics {

inline constexpr uint16_t kVesaMode = 0x101;
inline constexpr uint32_t kScreenWidth = format::kScreenWidth;
inline constexpr uint32_t kScreenHeight = format::kScreenHeight;
inline constexpr uint32_t kScreenBytes = format::kScreenPixels;  // one byte a pixel

// Linear frame-buffer address of pixel (x, y).
constexpr uint32_t LinearAddress(uint32_t x, uint32_t y) {
  return y * kScreenWidth + x;
}

// What the mode information block said of the mode. On the flat buffer the
// host's mode is fixed, so these are the values of mode 101h; the sprite
// drawers take their pitch from here, as they did from the BIOS.
struct ScreenMode {
  uint16_t granularityKb = 64;                   // window step in KB (no window here; kept for the record)
  uint16_t windowSegment = 0xA000;               // segment of window A (no window here)
  uint16_t bytesPerLine = format::kScreenWidth;  // distance between rows
};

class Screen {
 public:
  explicit Screen(host::Host& host) : host_(host) {}

  // Sets the mode (the host clears the frame buffer); true on success.
  // Afterwards Mode() describes it. Any mode but 101h is refused.
  bool SetVideoMode(uint16_t mode);
  [[nodiscard]] const ScreenMode& Mode() const { return mode_; }
  // True once SetVideoMode has succeeded.
  [[nodiscard]] bool Ready() const { return ready_; }

 private:
  host::Host& host_;
  ScreenMode mode_;
  bool ready_ = false;
};

}  // namespace dovrel::graphics
