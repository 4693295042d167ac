#pragma once
// The music's one contact with libopenmpt: a loaded module that renders
// itself, and a look inside a module. The code behind it lives in its own
// module (libdovrel-openmpt.so, src/driver/openmpt) that the viewer loads
// when it first needs music, or, built without modules, is linked in. In the
// browser the page's player (libopenmpt in an AudioWorklet) plays the bytes
// itself (ModulePlayerBrowser.cpp), so Render gives nothing there.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace dovrel::driver {

class ModulePlayer {
 public:
  ModulePlayer(const ModulePlayer&) = delete;
  ModulePlayer& operator=(const ModulePlayer&) = delete;
  ModulePlayer(ModulePlayer&&) = delete;
  ModulePlayer& operator=(ModulePlayer&&) = delete;
  virtual ~ModulePlayer() = default;
  // Renders up to `frames` frames at `rate` Hz, interleaved when `channels`
  // is 2; returns the frames rendered. Loops for ever.
  virtual size_t Render(int32_t rate, size_t frames, int channels, int16_t* out) = 0;
  // Starts or stops the sound. Natively nothing to do: the audio call-back
  // renders only while the music plays. The page's player is told.
  virtual void SetPlaying(bool playing) { static_cast<void>(playing); }

 protected:
  ModulePlayer() = default;
};

// Gives a player back to the module that made it, through the module's own
// entry: what the module's `new` made, the module's `delete` frees.
struct ModulePlayerCloser {
  void (*close)(ModulePlayer* player) = nullptr;
  void operator()(ModulePlayer* player) const {
    if (close != nullptr) {
      close(player);
    }
  }
};
using OwnedModulePlayer = std::unique_ptr<ModulePlayer, ModulePlayerCloser>;

// What libopenmpt sees in a module: for checks and tests.
struct ModuleInfo {
  int channels = 0;
  int orders = 0;
  int patterns = 0;
  int samples = 0;
  double durationSeconds = 0;
  std::string title;
  std::string type;  // e.g. "s3m"
};

// The entry points: a new player (null when the bytes are no module), its
// release, and the look inside (false when the bytes are no module). All
// three come from one module, or none is there.
struct MusicLibrary {
  ModulePlayer* (*open)(const uint8_t* bytes, size_t size) = nullptr;
  void (*close)(ModulePlayer* player) = nullptr;
  bool (*inspect)(const uint8_t* bytes, size_t size, ModuleInfo* info) = nullptr;

  // A player of `bytes` that goes back through `close`; empty when they are no module.
  [[nodiscard]] OwnedModulePlayer Open(std::span<const uint8_t> bytes) const {
    return OwnedModulePlayer(open(bytes.data(), bytes.size()), ModulePlayerCloser{close});
  }
};

// The library, loaded on the first call; on failure both entries are null
// and `reason` says why in one line.
MusicLibrary LoadMusicLibrary(std::string& reason);

}  // namespace dovrel::driver

extern "C" {
dovrel::driver::ModulePlayer* DovrelOpenModulePlayer(const uint8_t* bytes, size_t size);
void DovrelCloseModulePlayer(dovrel::driver::ModulePlayer* player);
bool DovrelInspectModule(const uint8_t* bytes, size_t size, dovrel::driver::ModuleInfo* info);
}
