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

}  // namespace

struct ModulePlayer::Impl {};

ModulePlayer::ModulePlayer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ModulePlayer::~ModulePlayer() {
  host::web::PageMusicPlay(false);
}

std::unique_ptr<ModulePlayer> ModulePlayer::Load(std::span<const uint8_t> bytes) {
  if (!LooksLikeModule(bytes)) {
    return nullptr;
  }
  host::web::PageMusicLoad(bytes);
  return std::unique_ptr<ModulePlayer>(new ModulePlayer(std::make_unique<Impl>()));
}

void ModulePlayer::SetPlaying(bool playing) {
  host::web::PageMusicPlay(playing);
}

size_t ModulePlayer::Render(int rate, int channels, size_t frames, int16_t* out) noexcept {
  static_cast<void>(rate);
  static_cast<void>(channels);
  static_cast<void>(frames);
  static_cast<void>(out);
  return 0;
}

}  // namespace dovrel::driver
