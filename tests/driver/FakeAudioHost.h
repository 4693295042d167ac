#pragma once
// A null host with an audio output, for the music component's tests. The
// test pulls the render call-back itself, under the audio lock as a real
// host's audio thread does, and may make the output refuse to open or hand
// back a format other than the one asked for.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/NullHost.h"

namespace dovrel::driver::testing {

class FakeAudioHost final : public host::NullHost {
 public:
  bool audioWorks = true;                     // AudioOpen's answer
  std::optional<host::AudioFormat> obtained;  // the format handed back, if not the one asked for
  int opens = 0;
  int closes = 0;
  host::AudioFormat asked;  // the format of the last AudioOpen

  [[nodiscard]] bool AudioIsOpen() const { return static_cast<bool>(render_); }
  [[nodiscard]] const host::AudioFormat& Format() const { return format_; }

  // Renders `frames` frames through the call-back, as the audio thread does.
  std::vector<uint8_t> Pull(size_t frames) {
    const size_t frameBytes =
        static_cast<size_t>(format_.channels) * (format_.bits == 8 ? size_t{1} : size_t{2});
    return PullBytes(frames * frameBytes);
  }
  std::vector<uint8_t> PullBytes(size_t bytes) {
    std::vector<uint8_t> out(bytes, 0xA5);  // a pattern the call-back must overwrite
    const std::lock_guard lock(mutex_);
    if (render_) {
      render_(out);
    }
    return out;
  }

 protected:
  // The audio ports (MachineHost), which AudioOpen and the rest come to.
  bool OpenAudio(host::AudioFormat& format, host::AudioRender render) override {
    ++opens;
    asked = format;
    if (!audioWorks) {
      return false;
    }
    if (obtained) {
      format = *obtained;
    }
    format_ = format;
    const std::lock_guard lock(mutex_);
    render_ = std::move(render);
    return true;
  }
  void CloseAudio() override {
    ++closes;
    const std::lock_guard lock(mutex_);
    render_ = {};
  }
  void LockAudio() override { mutex_.lock(); }
  void UnlockAudio() override { mutex_.unlock(); }

 private:
  std::mutex mutex_;
  host::AudioRender render_;
  host::AudioFormat format_;
};

// A file in the temporary folder, removed with the object. Names are unique
// per process; a test gives each of its files its own name.
class TempFile {
 public:
  TempFile(const std::string& name, std::span<const uint8_t> bytes)
      : path_(std::filesystem::temp_directory_path() /
              ("dovrel-music-" + std::to_string(::getpid()) + "-" + name)) {
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ~TempFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  [[nodiscard]] std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace dovrel::driver::testing
