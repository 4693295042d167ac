#pragma once
// The int 33h mouse driver, once for every host: position within the
// ranges, buttons, the pointer's show level, the event handler and its
// delivery. A host is only an event source: it moves the pointer and
// changes buttons (MoveTo, SetButton) at its service points, and the driver
// calls the program's handler there, synchronously, never inside itself.
//
// A press latches: function 3 reports a button as down from the moment it
// is pressed until a read that settles it (the program's input loop, see
// WaitRule) has reported it, even if the button is up again by then. So a
// click that fits between two reads of the input loop is seen once, and a
// read of the cursor's own redraw never takes the press away from the loop.

#include <cstdint>
#include <functional>

#include "host/machine/DosTypes.h"

namespace dovrel::host::machine {

// Button bits as the driver reports them.
enum class MouseButton : uint8_t { kLeft = 1, kRight = 2, kMiddle = 4 };

// A pointer position in frame pixels, perhaps outside the screen (for the
// driver to clamp).
struct FramePoint {
  int x = 0;
  int y = 0;

  friend bool operator==(const FramePoint&, const FramePoint&) = default;
};

class MouseDriver {
 public:
  // Told of every handler call before it is made (a host's trace).
  using EventObserver = std::function<void(const MouseReading&)>;

  // Function 0: ranges 0..639 × 0..479, the pointer at the centre and
  // hidden, the handler removed. The buttons keep their physical state.
  void Reset();
  // Functions 7 and 8; a reversed pair is taken the right way round, as the
  // driver does. The position is pulled into the new range.
  void SetXRange(int16_t min, int16_t max);
  void SetYRange(int16_t min, int16_t max);
  // Function 4: moves the pointer (clamped); delivers no event.
  void SetPosition(int16_t x, int16_t y);
  // Function 0Ch with event mask 31: movement, left and right changes. An
  // empty function removes the handler.
  void SetEventHandler(MouseEventHandler handler);
  [[nodiscard]] bool HasHandler() const { return static_cast<bool>(handler_); }
  void SetEventObserver(EventObserver observer) { observer_ = std::move(observer); }

  // Functions 1 and 2. The level only counts: the driver's own pointer is
  // never drawn, since the program draws its own.
  void ShowPointer();
  void HidePointer();
  [[nodiscard]] bool PointerShown() const { return showLevel_ >= 0; }

  // --- the event source ---
  // The pointer is over frame pixel `to`; true if the clamped position
  // changed, and then the handler is called.
  bool MoveTo(FramePoint to);
  // True if the button's state changed; a left or right change calls the
  // handler.
  bool SetButton(MouseButton button, bool down);
  // True while the handler runs.
  [[nodiscard]] bool InHandler() const { return inHandler_; }

  // The state now, without latched presses (the handler's position).
  [[nodiscard]] MouseReading Read() const { return MouseReading{x_, y_, buttons_}; }
  // Function 3 for the program: the buttons with the latched presses; a
  // settling read clears the latch.
  MouseReading Poll(bool settles = true);

 private:
  void Clamp();
  void Event();

  int16_t minX_ = 0;
  int16_t maxX_ = 639;
  int16_t minY_ = 0;
  int16_t maxY_ = 479;
  int16_t x_ = 320;
  int16_t y_ = 240;
  uint8_t buttons_ = 0;
  uint8_t latched_ = 0;
  int showLevel_ = -1;
  MouseEventHandler handler_;
  EventObserver observer_;
  bool inHandler_ = false;
};

}  // namespace dovrel::host::machine
