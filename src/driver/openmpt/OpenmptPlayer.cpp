// The module player over libopenmpt (see driver/ModulePlayer.h).

#include <libopenmpt/libopenmpt.hpp>
#include <memory>
#include <ostream>

#include "driver/ModulePlayer.h"

namespace dovrel::driver::openmpt {
namespace {

class OpenmptPlayer : public ModulePlayer {
 public:
  OpenmptPlayer(const uint8_t* bytes, size_t size)
      : silentLog_(std::make_unique<std::ostream>(nullptr)), module_(bytes, size, *silentLog_) {
    // -1 repeats the song endlessly, so reaching its end does not stop Render.
    module_.set_repeat_count(-1);
  }
  // Counts are in frames, not samples: 512 stereo frames fill 1024 values of out. Any channel
  // count other than 2 renders mono.
  size_t Render(int32_t rate, size_t frames, int channels, int16_t* out) override {
    return channels == 2 ? module_.read_interleaved_stereo(rate, frames, out)
                         : module_.read(rate, frames, out);
  }

 private:
  // Must stay declared before module_: members are built in this order and destroyed in reverse,
  // so the stream outlives the module that was given it.
  std::unique_ptr<std::ostream> silentLog_;  // libopenmpt's log goes nowhere
  ::openmpt::module module_;
};

}  // namespace
}  // namespace dovrel::driver::openmpt

// C linkage keeps the name unmangled, so it can be found by its plain text. Data that libopenmpt
// rejects gives nullptr.
extern "C" [[gnu::visibility("default")]] dovrel::driver::ModulePlayer* DovrelOpenModulePlayer(
    const uint8_t* bytes, size_t size) {
  try {
    return new dovrel::driver::openmpt::OpenmptPlayer(bytes, size);
  } catch (const openmpt::exception&) {
    return nullptr;
  }
}

// Pairs with the new in DovrelOpenModulePlayer, keeping allocation and release on the same side;
// null is accepted.
extern "C" [[gnu::visibility("default")]] void DovrelCloseModulePlayer(dovrel::driver::ModulePlayer* player) {
  delete player;
}

extern "C" [[gnu::visibility("default")]] bool DovrelInspectModule(const uint8_t* bytes, size_t size,
                                                                   dovrel::driver::ModuleInfo* info) {
  std::ostream silent(nullptr);
  try {
    // Data that cannot be parsed throws here, before any field of info is written.
    const openmpt::module module(bytes, size, silent);
    info->channels = module.get_num_channels();
    info->orders = module.get_num_orders();
    info->patterns = module.get_num_patterns();
    info->samples = module.get_num_samples();
    info->durationSeconds = module.get_duration_seconds();
    info->title = module.get_metadata("title");
    info->type = module.get_metadata("type");
    return true;
  } catch (const openmpt::exception&) {
    return false;
  }
}
