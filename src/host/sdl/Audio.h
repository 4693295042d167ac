#pragma once
// The sound card and the PC speaker over SDL audio. The program's render
// call-back runs on SDL's audio thread; the host's volume (16 steps) and
// mute are applied to what it rendered, and the speaker's square wave is
// mixed in. SDL's backends are tried quietly: of a failure, only dovrel's
// own line reaches standard error. SDL types stay in Audio.cpp.

#include <atomic>
#include <cstdint>
#include <span>

#include "host/Host.h"
#include "host/sdl/AudioMix.h"

namespace dovrel::host::sdl {

class AudioOutput {
 public:
  AudioOutput() = default;
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens the music output: rate as the device likes it (written back),
  // channels and sample format as asked (1 or 2; 8 = unsigned, 16 = signed
  // native). False, with the reason on standard error, if none opens.
  bool Open(AudioFormat& format, AudioRender render);
  void Close();
  void Lock();
  void Unlock();

  // The speaker: a square wave for `ms`, through the music output when one
  // is open, else through a small output of its own. EndTone stops it (and
  // closes that output); the caller waits the ms between the two.
  void StartTone(uint32_t hz, uint32_t ms);
  void EndTone();

  // Host hot keys; each returns the new state for the message.
  int ChangeVolume(int delta);
  bool ToggleMute();
  // DOVREL_MUTE_INACTIVE: silent while the window is in the background.
  void SetInactive(bool inactive) { inactive_ = inactive; }

  // Closes everything and SDL's audio; done before SDL_Quit.
  void Shutdown();

  // The SDL call-backs' bodies (audio thread).
  void RenderMusic(std::span<uint8_t> out);
  void RenderTone(std::span<uint8_t> out);

 private:
  struct Device {
    uint32_t id = 0;
    AudioFormat format;
    uint8_t silence = 0;
  };
  bool StartAudio();
  bool OpenDevice(Device& device, AudioFormat& format, bool music);
  void Finish(std::span<uint8_t> out, const AudioFormat& format);
  [[nodiscard]] int Level() const;

  bool started_ = false;
  // ALSA's library, held with its messages dropped (Audio.cpp says why).
  void* alsa_ = nullptr;
  Device music_;
  Device tone_;
  AudioRender render_;
  // Touched under the lock of the device that plays it.
  SquareWave wave_;
  std::atomic<int> volume_{kVolumeSteps};
  std::atomic<bool> muted_{false};
  std::atomic<bool> inactive_{false};
};

}  // namespace dovrel::host::sdl
