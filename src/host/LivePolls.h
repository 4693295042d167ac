#pragma once
// The three polls of a live host (the window, the page). Input is applied
// as it comes, at the host's next service point, as the driver's interrupt
// did on DOS; a poll only pumps, and sleeps while nothing changes, so a
// polling loop never spins. A tap queued as a click step still runs when
// the magazine waits (machine/WaitRule.h).

#include <cstdint>

#include "host/Host.h"
#include "host/MachineHost.h"
#include "host/machine/Machine.h"

namespace dovrel::host {

class LivePolls final : public Polls {
 public:
  // What the host does at a poll.
  class Source {
   public:
    virtual ~Source() = default;
    // A service point: pumps the host's events, each applied at once.
    virtual void Service() = 0;
    // The host's clock, for a queued step's waits.
    virtual uint64_t NowUs() = 0;
    // Nothing changed since the program's last poll of this kind: sleeps
    // until the next event (bounded).
    virtual void Idle() = 0;
  };

  LivePolls(machine::Machine& machine, Source& source) : machine_(machine), source_(source) {}

  // Something the program could notice came in (a movement, a button, a
  // key, the quit request).
  void Noticed() { ++noticed_; }

  MouseReading MouseRead() override {
    Poll(lastMousePoll_);
    const MouseReading reading = machine_.ReadMouse();
    machine_.EndPoll();
    return reading;
  }

  bool KeyWaiting() override {
    Poll(lastKeyPoll_);
    machine_.EndPoll();
    return machine_.Keys().Waiting();
  }

  uint8_t ReadKey() override {
    // Inside the event handler no events arrive, so there is nothing to wait for.
    do {
      Poll(lastKeyPoll_);
      machine_.EndPoll();
    } while (!machine_.Keys().Waiting() && !machine_.InHandler());
    ++keyReads_;
    return machine_.Keys().Waiting() ? machine_.ReadKey() : 0;
  }

 private:
  // What a polling program could notice; equal stamps on two polls in a row
  // mean the program is only waiting.
  struct Activity {
    uint64_t noticed = 0;
    uint64_t frameGeneration = 0;
    uint64_t dacLoads = 0;
    uint64_t keyReads = 0;

    friend bool operator==(const Activity&, const Activity&) = default;
  };

  [[nodiscard]] Activity Current() const {
    return Activity{noticed_, machine_.Frame().Generation(), machine_.Dac().Loads(), keyReads_};
  }

  // A poll up to its answer (EndPoll follows): the events so far, a queued
  // step if the magazine waits, the host's idle time if nothing changed
  // since the last poll of this kind.
  void Poll(Activity& last) {
    source_.Service();
    if (machine_.BeginPoll()) {
      machine_.RunInput(source_.NowUs());
    }
    if (Current() == last && !machine_.Keys().Waiting() && !machine_.InHandler() &&
        machine_.StepsLeft() == 0) {
      source_.Idle();
    }
    last = Current();
  }

  machine::Machine& machine_;
  Source& source_;
  uint64_t noticed_ = 0;
  uint64_t keyReads_ = 0;
  Activity lastMousePoll_{~uint64_t{0}};
  Activity lastKeyPoll_{~uint64_t{0}};
};

}  // namespace dovrel::host
