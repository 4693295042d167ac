#pragma once
// The input a live host (the window, the page) holds until the magazine
// waits, handed over one event at each wait, and the three polls that do it.
// Every live host polls alike; what it adds is its own event type, how one
// event is taken in, and how it sleeps while nothing changes.

#include <cstdint>
#include <deque>
#include <utility>

#include "host/Host.h"
#include "host/machine/Machine.h"

namespace dovrel::host {

template <typename Event>
class HeldInput {
 public:
  // What the host does at a poll.
  class Source {
   public:
    virtual ~Source() = default;
    // Pumps the host's events (a service point).
    virtual void Service() = 0;
    // The host's clock, for the script's waits.
    virtual uint64_t NowUs() = 0;
    // Takes one held event in, now that the magazine waits for it.
    virtual void Take(const Event& event) = 0;
    // Nothing changed since the program's last poll of this kind: sleeps
    // until the next event (bounded), so a polling loop never spins.
    virtual void Idle() = 0;
  };

  HeldInput(machine::Machine& machine, Source& source) : machine_(machine), source_(source) {}

  // Something the program could notice came in (a movement, a button, a
  // key, the quit request), whether held or taken at once.
  void Noticed() { ++noticed_; }

  // Holds an event until the magazine waits. A movement replaces the
  // movement held just before it: the pointer is where the last one left it.
  template <typename IsMovement>
  void Hold(Event event, IsMovement isMovement) {
    if (isMovement(event) && !pending_.empty() && isMovement(pending_.back())) {
      pending_.back() = std::move(event);
      return;
    }
    pending_.push_back(std::move(event));
  }

  MouseReading MouseRead() {
    Poll(lastMousePoll_);
    const MouseReading reading = machine_.ReadMouse();
    machine_.EndPoll();
    return reading;
  }

  bool KeyWaiting() {
    Poll(lastKeyPoll_);
    machine_.EndPoll();
    return machine_.Keys().Waiting();
  }

  uint8_t ReadKey() {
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

  // A poll up to its answer (EndPoll follows): one held event if the
  // magazine waits; the host's idle time if nothing changed since the last
  // poll of this kind.
  void Poll(Activity& last) {
    source_.Service();
    if (machine_.BeginPoll() && machine_.RunInput(source_.NowUs()) && !pending_.empty()) {
      Event event = std::move(pending_.front());
      pending_.pop_front();
      source_.Take(event);
    }
    if (Current() == last && !machine_.Keys().Waiting() && !machine_.InHandler() && pending_.empty()) {
      source_.Idle();
    }
    last = Current();
  }

  machine::Machine& machine_;
  Source& source_;
  std::deque<Event> pending_;
  uint64_t noticed_ = 0;
  uint64_t keyReads_ = 0;
  Activity lastMousePoll_{~uint64_t{0}};
  Activity lastKeyPoll_{~uint64_t{0}};
};

}  // namespace dovrel::host
