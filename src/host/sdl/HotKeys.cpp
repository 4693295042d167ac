/*
 * Carries out one hot key and reports the outcome. The caller has already matched the key and
 * gathers the parts afresh for each press, so the window pointer and the time are current. Reports
 * use the state that the window or the sound returns, not a guess at what the key should have
 * done.
 */
#include "host/sdl/HotKeys.h"

#include <cstdio>

#include "host/sdl/Audio.h"
#include "host/sdl/PointerFilter.h"
#include "host/sdl/Presenter.h"
#include "host/sdl/Screenshot.h"
#include "host/sdl/Window.h"

namespace dovrel::host::sdl {

using keys::HotKey;

void ApplyHotKey(HotKey hotKey, bool repeat, const HotKeyParts& parts) {
  switch (hotKey) {
    case HotKey::kFullscreen:
      // Repeats are dropped because a held key would flip the window back and forth.
      if (!repeat && parts.window != nullptr) {
        // The pointer stays put on the screen while the window changes
        // under it: its jump is no reader's movement.
        parts.pointerFilter.Switched(parts.nowMs);
        parts.window->ToggleFullscreen();
        const bool fullscreen = parts.window->Fullscreen();
        std::fprintf(stderr, "dovrel: %s\n", fullscreen ? "fullscreen" : "window");
        parts.presenter.Note(fullscreen ? "FULLSCREEN" : "WINDOW", parts.nowMs);
      }
      break;
    case HotKey::kScreenshot:
      if (!repeat) {
        // The picture comes from the machine's frame and DAC, so it works before a window opens
        // and holds none of the host's notes.
        parts.presenter.Note(
            SaveScreenshot(parts.screenshotDir, parts.machine.Frame(), parts.machine.Dac().Registers()).note,
            parts.nowMs);
      }
      break;
    case HotKey::kMute:
      if (!repeat) {
        const bool muted = parts.audio.ToggleMute();
        std::fprintf(stderr, "dovrel: sound %s\n", muted ? "muted" : "on");
        parts.presenter.Note(muted ? "sound off" : "sound on", parts.nowMs);
      }
      break;
    case HotKey::kVolumeDown:
    case HotKey::kVolumeUp: {
      // Repeats count here, so holding the key keeps changing the volume. The level shown is the
      // one ChangeVolume returns, for example "volume 15/16".
      const int level = parts.audio.ChangeVolume(hotKey == HotKey::kVolumeUp ? 1 : -1);
      std::fprintf(stderr, "dovrel: volume %d/%d\n", level, kVolumeSteps);
      parts.presenter.Note("volume " + std::to_string(level) + "/" + std::to_string(kVolumeSteps),
                           parts.nowMs);
      break;
    }
    case HotKey::kNone:
      break;
  }
}

}  // namespace dovrel::host::sdl
