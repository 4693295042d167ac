// The page's module player: the page's libopenmpt, in an AudioWorklet, plays
// the bytes itself; the program only loads, starts and stops it.

#include <algorithm>
#include <array>
#include <string_view>

#include "driver/ModulePlayer.h"
#include "host/web/Page.h"

namespace dovrel::driver {
namespace {

bool HasAt(std::span<const uint8_t> bytes, size_t offset, std::string_view tag) {
  if (bytes.size() < offset + tag.size()) {
    return false;
  }
  return std::equal(tag.begin(), tag.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

// The page's player loads modules only after the reader's first click, long
// after the program asked; the file's signature stands in for its verdict:
// Scream Tracker 3, Impulse Tracker, FastTracker 2 and ProTracker modules.
bool LooksLikeModule(std::span<const uint8_t> bytes) {
  static constexpr std::array<std::string_view, 6> kModTags = {"M.K.", "M!K!", "FLT4",
                                                               "4CHN", "6CHN", "8CHN"};
  return HasAt(bytes, 44, "SCRM") || HasAt(bytes, 0, "IMPM") || HasAt(bytes, 0, "Extended Module: ") ||
         std::any_of(kModTags.begin(), kModTags.end(),
                     [&](std::string_view tag) { return HasAt(bytes, 1080, tag); });
}

class PagePlayer : public ModulePlayer {
 public:
  PagePlayer() = default;
  PagePlayer(const PagePlayer&) = delete;
  PagePlayer& operator=(const PagePlayer&) = delete;
  ~PagePlayer() override { host::web::PageMusicPlay(false); }

  size_t Render(int32_t rate, size_t frames, int channels, int16_t* out) override {
    static_cast<void>(rate);
    static_cast<void>(frames);
    static_cast<void>(channels);
    static_cast<void>(out);
    return 0;
  }
  void SetPlaying(bool playing) override { host::web::PageMusicPlay(playing); }
};

}  // namespace
}  // namespace dovrel::driver

// The same entry points as the native player's, linked in (no modules here).
extern "C" dovrel::driver::ModulePlayer* DovrelOpenModulePlayer(const uint8_t* bytes, size_t size) {
  const std::span<const uint8_t> module(bytes, size);
  if (!dovrel::driver::LooksLikeModule(module)) {
    return nullptr;
  }
  dovrel::host::web::PageMusicLoad(module);
  return new dovrel::driver::PagePlayer();
}

extern "C" void DovrelCloseModulePlayer(dovrel::driver::ModulePlayer* player) {
  delete player;
}

// What is inside a module only the page's player can tell, after a click.
extern "C" bool DovrelInspectModule(const uint8_t* bytes, size_t size, dovrel::driver::ModuleInfo* info) {
  static_cast<void>(bytes);
  static_cast<void>(size);
  static_cast<void>(info);
  return false;
}
