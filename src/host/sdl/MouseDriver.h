#pragma once
// The int 33h driver's state as the SDL host keeps it: position within the
// ranges, buttons, the driver pointer's show level. The position follows the
// system pointer (mapped to frame pixels by MouseMap) and is clamped to the
// ranges the program set. No SDL here.

#include <cstdint>

#include "host/Host.h"
#include "host/sdl/MouseMap.h"

namespace dovrel::host::sdl {

enum class MouseButton : uint8_t { kLeft = 1, kRight = 2, kMiddle = 4 };

class MouseDriver {
 public:
  // Function 0: ranges 0..639 × 0..479, the pointer at the centre and
  // hidden. The buttons keep their physical state.
  void Reset();
  // Functions 7 and 8; a reversed pair is taken the right way round, as the
  // driver does. The position is pulled into the new range.
  void SetXRange(int16_t min, int16_t max);
  void SetYRange(int16_t min, int16_t max);
  // Function 4.
  void SetPosition(int16_t x, int16_t y);

  // The system pointer is over frame pixel `to` (maybe outside the screen);
  // true if the clamped position changed.
  bool MoveTo(FramePoint to);
  // True if the button's state changed.
  bool SetButton(MouseButton button, bool down);

  // Functions 1 and 2. The level only counts: the driver's own pointer is
  // never drawn, since the program draws its own.
  void ShowPointer();
  void HidePointer();
  [[nodiscard]] bool PointerShown() const { return showLevel_ >= 0; }

  // The state now, as the event handler's position comes from.
  [[nodiscard]] MouseReading Read() const { return MouseReading{x_, y_, buttons_}; }
  // Function 3 for the polling program: a button pressed since the last poll
  // reads as down once even if it is already up again, so a click that fits
  // between two polls is not lost (the DOS program polled so fast that it
  // never was).
  MouseReading Poll();

 private:
  void Clamp();

  int16_t minX_ = 0;
  int16_t maxX_ = 639;
  int16_t minY_ = 0;
  int16_t maxY_ = 479;
  int16_t x_ = 320;
  int16_t y_ = 240;
  uint8_t buttons_ = 0;
  uint8_t pressedSincePoll_ = 0;
  int showLevel_ = -1;
};

}  // namespace dovrel::host::sdl
