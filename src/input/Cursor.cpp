#include "input/Cursor.h"

namespace dovrel::input {

namespace {

// From the end of one block row to the start of the next.
constexpr uint32_t kRowStep = host::FrameBuffer::kWidth - kCursorSize;  // 624

// Visits the 256 pixels of the block at `address` row by row, left to right,
// with the pixel's address and its index in the block. No clipping: the
// mouse ranges keep the block on the screen, and the frame buffer drops
// anything past its end.
template <typename Visit>
void WalkBlock(uint32_t address, Visit visit) {
  size_t index = 0;
  for (int row = 0; row < kCursorSize; ++row) {
    for (int column = 0; column < kCursorSize; ++column) {
      visit(address, index);
      ++address;
      ++index;
    }
    address += kRowStep;
  }
}

uint32_t LinearAddress(int16_t x, int16_t y) {
  // Signed arithmetic, then the 32-bit pattern: a position off the screen
  // becomes an address the frame buffer ignores.
  const int32_t address = int32_t{y} * host::FrameBuffer::kWidth + int32_t{x};
  return static_cast<uint32_t>(address);
}

}  // namespace

void Cursor::Restore() {
  host::FrameBuffer& frame = host_.Frame();
  WalkBlock(state_.cursorAddress,
            [&](uint32_t address, size_t index) { frame.Put(address, state_.SaveUnder[index]); });
}

void Cursor::SaveAndDraw(int16_t x, int16_t y) {
  state_.backgroundSaved = true;
  state_.cursorAddress = LinearAddress(x, y);
  host::FrameBuffer& frame = host_.Frame();
  WalkBlock(state_.cursorAddress,
            [&](uint32_t address, size_t index) { state_.SaveUnder[index] = frame.Get(address); });
  WalkBlock(state_.cursorAddress, [&](uint32_t address, size_t index) {
    const uint8_t colour = CursorBitmap[index];
    if (colour != 0) {
      frame.Put(address, colour);
    }
  });
}

void Cursor::GuardedRoutine(int16_t x, int16_t y) {
  if (state_.busy) {
    return;  // dropped; the next event carries the current position
  }
  state_.busy = true;
  if (state_.hideRequest) {
    if (state_.backgroundSaved) {
      Restore();
    }
    state_.hideRequest = false;
    return;  // busy stays set: the handler is off until ShowCursor or ThawCursor
  }
  if (state_.locked) {
    return;
  }
  if (state_.backgroundSaved) {
    Restore();
  }
  SaveAndDraw(x, y);
  state_.busy = false;
}

void Cursor::RedrawCursor(int16_t x, int16_t y) {
  if (state_.backgroundSaved) {
    Restore();
  }
  if (state_.hideRequest) {
    state_.hideRequest = false;
    return;
  }
  SaveAndDraw(x, y);
}

void Cursor::ShowCursor() {
  host_.MouseShowPointer();
  state_.locked = false;
  state_.backgroundSaved = false;
  state_.hideRequest = false;
  state_.shown = true;
  state_.busy = false;  // last: from here on the handler may draw
  const host::MouseReading pointer = host_.MouseRead();
  GuardedRoutine(pointer.x, pointer.y);
}

void Cursor::HideCursor() {
  host_.MouseHidePointer();
  // The request before the lock: a handler run between the two acts on the
  // request, so the image goes away either way.
  state_.hideRequest = true;
  state_.locked = true;
  if (state_.shown) {
    state_.shown = false;
    GuardedRoutine(0, 0);  // acts on the request, which ignores the position
  }
}

void Cursor::FreezeCursor() {
  state_.busy = true;
  state_.locked = true;
}

void Cursor::ThawCursor() {
  // The image's own colours are not background: keep what was saved there.
  const host::FrameBuffer& frame = host_.Frame();
  WalkBlock(state_.cursorAddress, [&](uint32_t address, size_t index) {
    const uint8_t pixel = frame.Get(address);
    if (pixel != format::kCursorFill && pixel != format::kCursorOutline) {
      state_.SaveUnder[index] = pixel;
    }
  });
  const host::MouseReading pointer = host_.MouseRead();
  RedrawCursor(pointer.x, pointer.y);
  state_.shown = true;
  state_.locked = false;
  state_.busy = false;
}

}  // namespace dovrel::input
