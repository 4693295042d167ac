#pragma once
// A host between the magazine and the headless host, for the fault and
// long-run tests: it passes every call on, and can
// - throw std::bad_alloc from the n-th call at a service point (as an
//   exhausted heap would surface there), counted from the magazine's first
//   console write, the first thing it does when it runs (putting it
//   together takes the frame buffer before that),
// - make the audio device vanish at a moment of virtual time (the render
//   call-back is no longer pulled) or be absent from the start,
// - watch the magazine at every call (the long run's sampler).

#include <cstdint>
#include <functional>
#include <new>
#include <optional>

#include "host/NullHost.h"
#include "host/headless/HeadlessHost.h"

namespace dovrel::testing {

class FaultHost final : public host::RelayHost {
 public:
  explicit FaultHost(host::headless::HeadlessHost& inner) : RelayHost(inner), inner_(inner) {}

  // The n-th service-point call (1-based) throws std::bad_alloc.
  void ThrowBadAllocAtCall(uint64_t n) { throwAt_ = n; }
  // From this virtual time on (ms from midnight), the audio device is gone.
  void VanishAudioAt(uint64_t ms) { vanishAtMs_ = ms; }
  // No audio device opens.
  void NoAudioDevice() { noAudio_ = true; }
  // Called at every service-point call, before it is passed on.
  void Watch(std::function<void(uint64_t virtualMs)> watcher) { watcher_ = std::move(watcher); }
  // Counts the screens' notes of a page or a list shown (the trace may keep
  // no lines).
  void CountNotes(uint64_t* screens) { screens_ = screens; }

  [[nodiscard]] uint64_t ServiceCalls() const { return calls_; }
  [[nodiscard]] uint64_t RendersAfterVanishing() const { return rendersAfterVanishing_; }

  void Write(std::string_view cp866) override {
    running_ = true;
    Service();
    inner_.Write(cp866);
  }
  bool KeyWaiting() override {
    Service();
    return inner_.KeyWaiting();
  }
  uint8_t ReadKey() override {
    Service();
    return inner_.ReadKey();
  }
  host::ClockReading TimeOfDay() override {
    Service();
    return inner_.TimeOfDay();
  }
  void Delay(uint32_t ms) override {
    Service();
    inner_.Delay(ms);
  }
  host::FrameBuffer& Frame() override {
    Service();
    return inner_.Frame();
  }
  void LoadDac(host::DacPalette palette) override {
    Service();
    inner_.LoadDac(palette);
  }
  void WaitRetrace() override {
    Service();
    inner_.WaitRetrace();
  }
  host::MouseReading MouseRead() override {
    Service();
    return inner_.MouseRead();
  }
  void Tone(uint32_t hz, uint32_t ms) override {
    Service();
    inner_.Tone(hz, ms);
  }
  bool AudioOpen(host::AudioFormat& format, host::AudioRender render) override {
    if (noAudio_) {
      return false;
    }
    // A vanished device pulls nothing more: the output is silence.
    return inner_.AudioOpen(format, [this, render = std::move(render)](std::span<uint8_t> out) {
      if (vanishAtMs_ && inner_.VirtualMs() >= *vanishAtMs_) {
        ++rendersAfterVanishing_;
        return;
      }
      render(out);
    });
  }
  void TraceEvent(std::string_view event) override {
    if (screens_ != nullptr && (event.starts_with("reader page") || event.starts_with("contents entry"))) {
      ++*screens_;
    }
    inner_.TraceEvent(event);
  }

 private:
  // The calls an exhausted heap could surface at: the polls, waits and
  // drawing of the program's loops. Calls made from destructors (audio
  // unlock and close, mouse shutdown) never throw, as nothing there allocates.
  void Service() {
    if (!running_) {
      return;
    }
    ++calls_;
    if (watcher_) {
      watcher_(inner_.VirtualMs());
    }
    if (throwAt_ && calls_ == *throwAt_) {
      throw std::bad_alloc();
    }
  }

  host::headless::HeadlessHost& inner_;
  bool running_ = false;
  uint64_t calls_ = 0;
  std::optional<uint64_t> throwAt_;
  std::optional<uint64_t> vanishAtMs_;
  bool noAudio_ = false;
  uint64_t rendersAfterVanishing_ = 0;
  std::function<void(uint64_t)> watcher_;
  uint64_t* screens_ = nullptr;
};

}  // namespace dovrel::testing
