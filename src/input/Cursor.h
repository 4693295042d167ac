#pragma once
// The software cursor: a 16 × 16 arrow drawn by the mouse event handler, and
// the flag protocol that keeps the handler from drawing while the main thread
// draws. The host calls the handler only at service points, but the flags are
// set and cleared in exactly the orders the protocol needs for a handler that
// may run between any two steps; keep them that way.
//
// The rule for every drawing on the screen, or reading it back: only between
// HideCursor and ShowCursor (a change that may cover the whole screen), or
// between FreezeCursor and ThawCursor (short animation steps). Thaw before
// hiding; hide before showing.

#include <array>
#include <cstdint>
#include <exception>

#include "format/ScreenLayout.h"
#include "host/Host.h"

namespace dovrel::input {

inline constexpr int kCursorSize = 16;
inline constexpr uint32_t kCursorBytes = 256;
// The largest pointer position that keeps the whole cursor block on the screen.
inline constexpr int16_t kPointerMaxX = format::kScreenWidth - kCursorSize;
inline constexpr int16_t kPointerMaxY = format::kScreenHeight - kCursorSize;

// Row by row, one colour a byte; 0 leaves the screen pixel unchanged. The hot
// spot is the top-left pixel, the arrow's tip.
inline constexpr std::array<uint8_t, kCursorBytes> CursorBitmap = [] {
  constexpr const char* kRows[kCursorSize] = {
      "O##O............", "O###O...........", "O####O..........", "O#####O.........",
      "O######O........", "O#######O.......", "O########O......", "O#########O.....",
      "O###O##O........", "O##OO##O........", "O#O..O##O.......", ".....O##O.......",
      "......O##O......", "......O##O......", ".......O##O.....", ".......O##O.....",
  };
  std::array<uint8_t, kCursorBytes> bitmap{};
  for (size_t row = 0; row < kCursorSize; ++row) {
    for (size_t column = 0; column < kCursorSize; ++column) {
      const char c = kRows[row][column];
      bitmap[row * kCursorSize + column] = c == 'O'   ? format::kCursorOutline
                                           : c == '#' ? format::kCursorFill
                                                      : 0;
    }
  }
  return bitmap;
}();

// What the handler and the main thread share.
struct CursorState {
  std::array<uint8_t, kCursorBytes> SaveUnder{};  // the screen block under the image, row by row
  uint32_t cursorAddress = 0;    // linear address of the block's top-left pixel where the image was drawn
  bool busy = false;             // a cursor routine runs, or the handler has been stopped
  bool locked = false;           // the main thread has taken the screen
  bool hideRequest = false;      // the next routine run removes the image instead of moving it
  bool backgroundSaved = false;  // SaveUnder holds the background at cursorAddress
  bool shown = false;            // the image is on screen and follows the pointer
};

class Cursor {
 public:
  // Draws into host.Frame(), asks the driver to show and hide its own
  // pointer and reads the pointer position from it. The frame is asked for
  // at each use: a host whose window opens on demand has none before that.
  explicit Cursor(host::Host& host) : host_(host) {}
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  // The driver's event handler: the guarded routine at the event's position.
  void CursorEventHandler(int16_t x, int16_t y) { GuardedRoutine(x, y); }
  // The routine's body without the busy and locked handling.
  void RedrawCursor(int16_t x, int16_t y);
  // Expects the cursor off screen; draws it at the pointer.
  void ShowCursor();
  // Removes the image and stops the handler. Not while frozen.
  void HideCursor();
  // Stops the handler and leaves the image where it is.
  void FreezeCursor();
  // Takes what the main thread drew around or under the old image as the
  // background, then redraws the cursor at the pointer. Also brings the
  // cursor back after HideCursor.
  void ThawCursor();

  [[nodiscard]] const CursorState& State() const { return state_; }

 private:
  void GuardedRoutine(int16_t x, int16_t y);
  void Restore();
  void SaveAndDraw(int16_t x, int16_t y);

  host::Host& host_;
  CursorState state_;
};

// FreezeCursor for the length of a scope: one short animation step draws
// inside it. The scope thaws on its way out, except while a fatal error
// unwinds it (ProgramEnd), which leaves the screen to text mode untouched.
class FrozenCursor {
 public:
  explicit FrozenCursor(Cursor& cursor) : cursor_(cursor), unwinding_(std::uncaught_exceptions()) {
    cursor_.FreezeCursor();
  }
  // Thawing talks to the host, which may end the program (ProgramEnd) as any
  // host call may; that end passes through.
  ~FrozenCursor() noexcept(false) {
    if (std::uncaught_exceptions() == unwinding_) {
      cursor_.ThawCursor();
    }
  }
  FrozenCursor(const FrozenCursor&) = delete;
  FrozenCursor& operator=(const FrozenCursor&) = delete;

 private:
  Cursor& cursor_;
  int unwinding_;
};

}  // namespace dovrel::input
