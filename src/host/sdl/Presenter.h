#pragma once
// What the window shows, and when: the frame through the DAC at most once a
// retrace period, at once when the window must be drawn again (exposed,
// resized, a note shown or gone), never while the mouse handler runs.

#include <chrono>
#include <cstdint>
#include <string>

#include "host/machine/Machine.h"
#include "host/sdl/DacColour.h"
#include "host/sdl/Note.h"

namespace dovrel::host::sdl {

class Window;

class Presenter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kRetrace = std::chrono::nanoseconds(1'000'000'000 / 60);

  explicit Presenter(const machine::Machine& machine) : machine_(machine) {}

  // The frame or the DAC changed since the last present.
  [[nodiscard]] bool FrameChanged() const {
    return machine_.Frame().Generation() != presentedGeneration_ || machine_.Dac().Loads() != presentedDac_;
  }
  [[nodiscard]] Clock::time_point NextDue() const { return lastPresent_ + kRetrace; }
  // The window must be drawn again, frame changed or not.
  void Repaint() { needsRepaint_ = true; }
  // A note over the picture from `nowMs` on (session milliseconds).
  void Note(std::string text, uint64_t nowMs);
  // When the note now shown goes, in session milliseconds; 0 if none.
  [[nodiscard]] uint64_t NoteEndsAtMs() const { return notes_.EndsAtMs(); }

  // Presents if a present is due; `window` may be null (no window yet).
  void PresentIfDue(Window* window, uint64_t nowMs);
  void Present(Window* window, uint64_t nowMs);

 private:
  const machine::Machine& machine_;
  ColourTable colours_{};
  uint64_t presentedGeneration_ = 0;
  uint64_t presentedDac_ = 0;
  bool needsRepaint_ = false;
  Clock::time_point lastPresent_{};
  NoteTimer notes_;
};

}  // namespace dovrel::host::sdl
