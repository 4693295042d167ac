#pragma once
// One loaded music module and its sound. Natively libopenmpt renders it in
// the host's audio call-back (ModulePlayerOpenmpt.cpp); in the browser the
// page's player, libopenmpt in an AudioWorklet, plays the bytes itself
// (ModulePlayerBrowser.cpp), so Render gives nothing there.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace dovrel::driver {

class ModulePlayer {
 public:
  // Null when the bytes are no module the player can play.
  static std::unique_ptr<ModulePlayer> Load(std::span<const uint8_t> bytes);
  ~ModulePlayer();
  ModulePlayer(const ModulePlayer&) = delete;
  ModulePlayer& operator=(const ModulePlayer&) = delete;

  // Starts or stops the sound; the module loops for ever.
  void SetPlaying(bool playing);
  // Up to `frames` frames of 16-bit samples at `rate` (`channels` 1, or 2
  // interleaved) into `out`; returns the frames rendered. Throws nothing.
  size_t Render(int rate, int channels, size_t frames, int16_t* out) noexcept;

 private:
  struct Impl;
  explicit ModulePlayer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace dovrel::driver
