/*
 * Wraps libopenmpt: Load turns a module's bytes into a player that repeats for ever, Render pulls
 * 16-bit samples from it, and InspectModule opens a module just long enough to copy out its facts.
 * An openmpt::exception over bad bytes ends here, as null or nullopt.
 */
#include <libopenmpt/libopenmpt.hpp>
#include <ostream>

#include "driver/ModulePlayer.h"
#include "driver/Music.h"

namespace dovrel::driver {

struct ModulePlayer::Impl {
  // Stands before `module`, which is given this stream to log to: members are destroyed in reverse
  // order, so the stream outlives it.
  std::ostream silentLog{nullptr};  // libopenmpt's log goes nowhere
  std::unique_ptr<openmpt::module> module;
};

ModulePlayer::ModulePlayer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ModulePlayer::~ModulePlayer() = default;

std::unique_ptr<ModulePlayer> ModulePlayer::Load(std::span<const uint8_t> bytes) {
  auto impl = std::make_unique<Impl>();
  try {
    impl->module = std::make_unique<openmpt::module>(bytes.data(), bytes.size(), impl->silentLog);
    // Minus one repeats without end; at libopenmpt's default of 0 the song would play once and
    // then yield no frames.
    impl->module->set_repeat_count(-1);
  } catch (const openmpt::exception&) {
    return nullptr;
  }
  return std::unique_ptr<ModulePlayer>(new ModulePlayer(std::move(impl)));
}

void ModulePlayer::SetPlaying(bool playing) {
  static_cast<void>(playing);  // the audio call-back renders only while Music plays
}

size_t ModulePlayer::Render(int rate, int channels, size_t frames, int16_t* out) noexcept {
  try {
    // Both reads count frames, not samples, so stereo needs room for 2 * frames values in `out`.
    return channels == 2 ? impl_->module->read_interleaved_stereo(rate, frames, out)
                         : impl_->module->read(rate, frames, out);
  } catch (...) {
    return 0;  // nothing may escape onto the audio thread; this chunk stays silent
  }
}

std::optional<ModuleInfo> InspectModule(std::span<const uint8_t> bytes) {
  std::ostream silent(nullptr);
  try {
    const openmpt::module module(bytes.data(), bytes.size(), silent);
    ModuleInfo info;
    info.channels = module.get_num_channels();
    info.orders = module.get_num_orders();
    info.patterns = module.get_num_patterns();
    info.samples = module.get_num_samples();
    info.durationSeconds = module.get_duration_seconds();
    info.title = module.get_metadata("title");
    info.type = module.get_metadata("type");
    return info;
  } catch (const openmpt::exception&) {
    return std::nullopt;
  }
}

}  // namespace dovrel::driver
