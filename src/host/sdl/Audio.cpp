#include "host/sdl/Audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace dovrel::host::sdl {
namespace {

void SDLCALL MusicCallback(void* self, Uint8* stream, int length) {
  static_cast<AudioOutput*>(self)->RenderMusic(std::span<uint8_t>(stream, static_cast<size_t>(length)));
}

void SDLCALL ToneCallback(void* self, Uint8* stream, int length) {
  static_cast<AudioOutput*>(self)->RenderTone(std::span<uint8_t>(stream, static_cast<size_t>(length)));
}

constexpr int kToneRate = 22050;

// ALSA's library prints its own errors on standard error, ten lines where no
// audio device exists, before SDL gives up on it and says why in one. The
// library is taken in here first, with a handler that drops them; SDL's own
// opening of it then finds the same copy, the handler set.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
// NOLINTNEXTLINE(cert-dcl50-cpp): the handler's type is ALSA's, variadic as it is
void DropAlsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
                     const char* /*format*/, ...) {}

void* QuietAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) {
    return nullptr;  // no ALSA: nothing to quieten
  }
  using SetHandler = int (*)(AlsaErrorHandler);
  auto* set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set != nullptr) {
    set(&DropAlsaMessage);
  }
  return alsa;
}

}  // namespace

AudioOutput::~AudioOutput() {
  Shutdown();
}

bool AudioOutput::StartAudio() {
  if (!started_) {
    if (alsa_ == nullptr) {
      alsa_ = QuietAlsa();
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::fprintf(stderr, "dovrel: no audio output: %s\n", SDL_GetError());
      return false;
    }
    started_ = true;
  }
  return true;
}

bool AudioOutput::OpenDevice(Device& device, AudioFormat& format, bool music) {
  if ((format.channels != 1 && format.channels != 2) || (format.bits != 8 && format.bits != 16) ||
      format.rate <= 0 || !StartAudio()) {
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = format.rate;
  want.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(format.channels);
  // About 20 ms a buffer: short enough for the music to follow the program.
  want.samples = format.rate >= 32000 ? 1024 : 512;
  want.callback = music ? MusicCallback : ToneCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // The sample format stays as asked (SDL converts); the rate may follow the
  // device, and the renderer is told which it got.
  const SDL_AudioDeviceID id =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (id == 0) {
    std::fprintf(stderr, "dovrel: cannot open the audio output: %s\n", SDL_GetError());
    return false;
  }
  format.rate = have.freq;
  device.id = id;
  device.format = format;
  device.silence = have.silence;
  return true;
}

bool AudioOutput::Open(AudioFormat& format, AudioRender render) {
  Close();
  render_ = std::move(render);
  if (!OpenDevice(music_, format, true)) {
    render_ = nullptr;
    return false;
  }
  SDL_PauseAudioDevice(music_.id, 0);
  return true;
}

void AudioOutput::Close() {
  if (music_.id != 0) {
    // Waits for a running call-back, so render_ is free afterwards.
    SDL_CloseAudioDevice(music_.id);
    music_ = Device{};
  }
  render_ = nullptr;
}

void AudioOutput::Lock() {
  if (music_.id != 0) {
    SDL_LockAudioDevice(music_.id);
  }
}

void AudioOutput::Unlock() {
  if (music_.id != 0) {
    SDL_UnlockAudioDevice(music_.id);
  }
}

void AudioOutput::StartTone(uint32_t hz, uint32_t ms) {
  EndTone();
  if (music_.id != 0) {
    SDL_LockAudioDevice(music_.id);
    wave_ = SquareWave{hz, uint64_t{ms} * static_cast<uint64_t>(music_.format.rate) / 1000, 0};
    SDL_UnlockAudioDevice(music_.id);
    return;
  }
  AudioFormat format{kToneRate, 1, 16};
  // The device is opened paused, so the wave can be set before it plays.
  if (OpenDevice(tone_, format, false)) {
    wave_ = SquareWave{hz, uint64_t{ms} * static_cast<uint64_t>(format.rate) / 1000, 0};
    SDL_PauseAudioDevice(tone_.id, 0);
  }
}

void AudioOutput::EndTone() {
  if (tone_.id != 0) {
    SDL_CloseAudioDevice(tone_.id);
    tone_ = Device{};
  }
  if (music_.id != 0) {
    SDL_LockAudioDevice(music_.id);
    wave_.framesLeft = 0;
    SDL_UnlockAudioDevice(music_.id);
  } else {
    wave_.framesLeft = 0;
  }
}

int AudioOutput::ChangeVolume(int delta) {
  const int level = std::clamp(volume_.load() + delta, 0, kVolumeSteps);
  volume_ = level;
  return level;
}

bool AudioOutput::ToggleMute() {
  const bool muted = !muted_.load();
  muted_ = muted;
  return muted;
}

void AudioOutput::Shutdown() {
  EndTone();
  Close();
  if (started_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    started_ = false;
  }
  if (alsa_ != nullptr) {
    // After SDL let go of it: the library stays loaded as long as anyone holds it.
    dlclose(alsa_);
    alsa_ = nullptr;
  }
}

int AudioOutput::Level() const {
  return muted_ || inactive_ ? 0 : volume_.load();
}

void AudioOutput::Finish(std::span<uint8_t> out, const AudioFormat& format) {
  MixSquareWave(out, format, wave_);
  ApplyVolume(out, format.bits, Level());
}

void AudioOutput::RenderMusic(std::span<uint8_t> out) {
  // Silence first, so a renderer that fills less leaves no garbage.
  std::memset(out.data(), music_.silence, out.size());
  if (render_) {
    render_(out);
  }
  Finish(out, music_.format);
}

void AudioOutput::RenderTone(std::span<uint8_t> out) {
  std::memset(out.data(), tone_.silence, out.size());
  Finish(out, tone_.format);
}

}  // namespace dovrel::host::sdl
