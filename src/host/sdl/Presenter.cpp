/*
 * Hands the frame, its colours and the current note to the window, then records the counters and
 * the time by which the next PresentIfDue judges whether to draw again.
 */
#include "host/sdl/Presenter.h"

#include <utility>

#include "host/sdl/Window.h"

namespace dovrel::host::sdl {

void Presenter::Note(std::string text, uint64_t nowMs) {
  notes_.Show(std::move(text), nowMs);
  needsRepaint_ = true;
}

void Presenter::PresentIfDue(Window* window, uint64_t nowMs) {
  // Asked even without a window or while the handler runs, so an expired note leaves needsRepaint_
  // set until a present clears it.
  if (notes_.TakeExpired(nowMs)) {
    needsRepaint_ = true;
  }
  if (window != nullptr && !machine_.InHandler() && (FrameChanged() || needsRepaint_) &&
      Clock::now() >= NextDue()) {
    Present(window, nowMs);
  }
}

void Presenter::Present(Window* window, uint64_t nowMs) {
  if (window == nullptr) {
    return;
  }
  const bool changed = FrameChanged();
  if (machine_.Dac().Loads() != presentedDac_) {
    colours_ = BuildColourTable(machine_.Dac().Registers());
  }
  window->Present(machine_.Frame(), colours_, changed, notes_.Current(nowMs));
  presentedGeneration_ = machine_.Frame().Generation();
  presentedDac_ = machine_.Dac().Loads();
  needsRepaint_ = false;
  lastPresent_ = Clock::now();
}

}  // namespace dovrel::host::sdl
