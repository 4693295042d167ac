#pragma once
// A null host with a mouse driver of its own, for the cursor's
// own tests: the pointer position is set directly, and a test may hook the
// driver calls (the service points of the real hosts) to deliver events
// there, the way a host pumps its events. It sees the driver calls
// themselves, so it stands in front of a NullHost, which takes the rest.

#include <cstdint>
#include <functional>
#include <utility>

#include "host/NullHost.h"

namespace dovrel::input::testing {

class FakeMouseHost final : public host::NullRelayHost {
 public:
  host::MouseReading pointer;  // what MouseRead reports
  bool mousePresent = true;
  int resets = 0;
  int shows = 0;
  int hides = 0;
  // Runs at every mouse-driver call before it takes effect.
  std::function<void()> servicePoint;

  // Moves the pointer and delivers the movement event, as a driver does.
  void Move(int16_t x, int16_t y) {
    pointer.x = x;
    pointer.y = y;
    if (handler_) {
      handler_(x, y);
    }
  }
  [[nodiscard]] bool HasHandler() const { return static_cast<bool>(handler_); }

  bool MouseReset() override {
    Service();
    ++resets;
    handler_ = {};
    return mousePresent;
  }
  void MouseShowPointer() override {
    Service();
    ++shows;
  }
  void MouseHidePointer() override {
    Service();
    ++hides;
  }
  host::MouseReading MouseRead() override {
    Service();
    return pointer;
  }
  void MouseSetPosition(int16_t x, int16_t y) override {
    pointer.x = x;
    pointer.y = y;
  }
  void MouseSetEventHandler(host::MouseEventHandler handler) override { handler_ = std::move(handler); }

 private:
  void Service() {
    if (servicePoint) {
      servicePoint();
    }
  }

  host::MouseEventHandler handler_;
};

}  // namespace dovrel::input::testing
