/*
 * Answers the terminal calls from console_ and the local clock until Open() fills inner_; from
 * then on they are forwarded to it. The constructor blocks the quit signals, the terminal calls
 * poll for them through TakeSignals, and Quit records the first in quitSignal_, which KeyWaiting
 * reports. LetSignalsGo ends the holding, at the hand-over or in the destructor, whichever comes
 * first.
 */
#include "driver/WindowOnDemand.h"

#ifndef __EMSCRIPTEN__

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <utility>

#include "host/LocalClock.h"
#include "host/machine/DosClock.h"

namespace dovrel::driver {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The SA_SIGINFO flag is tested as well because sa_handler is meaningful only when it is clear.
bool HasDefaultAction(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
         current.sa_handler == SIG_DFL;
}

bool HasHandler(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 &&
         ((current.sa_flags & SA_SIGINFO) != 0 ||
          (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN));
}

}  // namespace

WindowOnDemand::WindowOnDemand(const host::HostSettings& settings,
                               std::function<std::unique_ptr<host::Host>()> open)
    : open_(std::move(open)), console_(stdout, settings.console, isatty(STDOUT_FILENO) != 0) {
  // Only what SDL would turn into a quit: an ignored signal stays ignored.
  sigemptyset(&held_);
  for (const int signal : {SIGINT, SIGTERM}) {
    if (HasDefaultAction(signal)) {
      sigaddset(&held_, signal);
    }
  }
  // savedMask_ is valid only when this succeeds, so holding_ guards each later use of it.
  holding_ = pthread_sigmask(SIG_BLOCK, &held_, &savedMask_) == 0;
}

WindowOnDemand::~WindowOnDemand() {
  if (inner_) {
    inner_.reset();
  } else {
    console_.Finish();
  }
  LetSignalsGo();
}

host::Host& WindowOnDemand::Open() {
  if (inner_) {
    return *inner_;
  }
  // The window host installs its own handling over the default actions.
  LetSignalsGo();
  // If open_ throws, inner_ stays null and the signals are already released: terminal calls still
  // work, but no longer take signals.
  inner_ = open_();
  if (foreground_) {
    inner_->SetForeground(*foreground_);
  }
  // Raised only where a handler now exists; under the default action the raise would end the
  // process on the spot.
  if (quitSignal_ != 0 && HasHandler(quitSignal_)) {
    std::raise(quitSignal_);
  }
  return *inner_;
}

void WindowOnDemand::TakeSignals(long timeoutNs) {
  if (!holding_) {
    if (timeoutNs > 0) {
      std::this_thread::sleep_for(std::chrono::nanoseconds(timeoutNs));
    }
    return;
  }
  // tv_nsec must stay below one billion, hence the split: 1,500,000,000 ns becomes 1 s and
  // 500,000,000 ns. A timeout of 0 only polls.
  const timespec wait{timeoutNs / 1'000'000'000, timeoutNs % 1'000'000'000};
  // Gives -1 when the time runs out or another signal's handler interrupts the wait, so only a
  // positive result is a quit.
  const int signal = sigtimedwait(&held_, nullptr, &wait);
  if (signal > 0) {
    Quit(signal);
  }
}

void WindowOnDemand::Quit(int signal) {
  if (quitSignal_ != 0) {
    return;
  }
  quitSignal_ = signal;
  // The program now unwinds on its own; a second Ctrl+C ends one that does not.
  if (sigismember(&held_, SIGINT) == 1) {
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    // SIGINT must leave held_ too, or a later sigtimedwait could still take it instead of letting
    // it act. This also applies when the first signal was SIGTERM.
    sigdelset(&held_, SIGINT);
    pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
  }
}

void WindowOnDemand::LetSignalsGo() {
  if (!holding_) {
    return;
  }
  // Taken first, so that none arrives with its default action.
  const timespec now{0, 0};
  // Both signals may be pending, so this drains until none is left; Quit ignores all but the
  // first.
  for (int signal = sigtimedwait(&held_, nullptr, &now); signal > 0;
       signal = sigtimedwait(&held_, nullptr, &now)) {
    Quit(signal);
  }
  // Restoring the whole saved mask, rather than unblocking held_, also works after Quit has taken
  // SIGINT out of the set.
  pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
  holding_ = false;
}

void WindowOnDemand::SetTextMode() {
  if (inner_) {
    inner_->SetTextMode();
    return;
  }
  TakeSignals(0);
  console_.SetTextMode();
}

void WindowOnDemand::SetForeground(uint8_t colour) {
  if (inner_) {
    inner_->SetForeground(colour);
    return;
  }
  TakeSignals(0);
  console_.SetForeground(colour);
  // Kept so that Open() can give the window host the same colour.
  foreground_ = colour;
}

void WindowOnDemand::Write(std::string_view cp866) {
  if (inner_) {
    inner_->Write(cp866);
    return;
  }
  TakeSignals(0);
  console_.Write(cp866);
}

bool WindowOnDemand::KeyWaiting() {
  if (inner_) {
    return inner_->KeyWaiting();
  }
  TakeSignals(0);
  // No window, no keys: only a quit makes one wait.
  return quitSignal_ != 0;
}

host::ClockReading WindowOnDemand::TimeOfDay() {
  if (inner_) {
    return inner_->TimeOfDay();
  }
  TakeSignals(0);
  return host::machine::DosClockFromMs(host::LocalMsSinceMidnight());
}

void WindowOnDemand::Delay(uint32_t ms) {
  if (inner_) {
    inner_->Delay(ms);
    return;
  }
  // A signal ends a wait early, so the loop waits again for what remains: in Delay(100), a SIGINT
  // after 40 ms leaves about 60 ms to go. Delay(0) returns without polling.
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(ms);
  for (auto now = SteadyClock::now(); now < deadline; now = SteadyClock::now()) {
    TakeSignals(
        static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count()));
  }
}

void WindowOnDemand::MouseSetEventHandler(host::MouseEventHandler handler) {
  Open().MouseSetEventHandler(std::move(handler));
}

bool WindowOnDemand::AudioOpen(host::AudioFormat& format, host::AudioRender render) {
  return Open().AudioOpen(format, std::move(render));
}

void WindowOnDemand::AudioClose() {
  if (inner_) {
    inner_->AudioClose();
  }
}

void WindowOnDemand::AudioLock() {
  if (inner_) {
    inner_->AudioLock();
  }
}

void WindowOnDemand::AudioUnlock() {
  if (inner_) {
    inner_->AudioUnlock();
  }
}

void WindowOnDemand::TraceEvent(std::string_view event) {
  if (inner_) {
    inner_->TraceEvent(event);
  }
}

void WindowOnDemand::ScreenText(std::string_view cp866Lines) {
  if (inner_) {
    inner_->ScreenText(cp866Lines);
  }
}

}  // namespace dovrel::driver

#endif
