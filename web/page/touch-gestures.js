// Touch as a mouse: a tap is a left click where the finger was, a long press
// or a second finger the right button. Before a tap's click comes the small
// movement a mouse user's hand makes on the way to a button, since the
// page-turning viewer turns only after the pointer has moved (its own rule,
// kept). Pure: timers come from the caller, events go to `emit`.
import { EventKind, LEFT, RIGHT } from './event-kinds.js';

export const LONG_PRESS_MS = 500;
// The viewer also turns while the pointer rests left of EDGE_LEFT or right
// of EDGE_RIGHT; the approach stays between them, so that a tap near an edge
// turns no page on its way.
export const EDGE_LEFT = 10;
export const EDGE_RIGHT = 620;

// The moves that bring the pointer onto `point`: from the left, past it to
// the right, back onto it; so it has just moved both ways. The program's
// side merges moves in a row into the last (the pointer is where the last
// one left it), so each is followed by the left button's state, up as it
// is, which keeps the next move its own and changes nothing.
export function approachMoves(point) {
  const lo = Math.min(point.x, EDGE_LEFT);
  const hi = Math.max(point.x, EDGE_RIGHT);
  const clamp = (x) => Math.max(lo, Math.min(hi, x));
  return [clamp(point.x - 1), clamp(point.x + 1), point.x].flatMap((x) => [
    { kind: EventKind.pointer, a: x, b: point.y },
    { kind: EventKind.button, a: LEFT, b: 0 },
  ]);
}

export class TouchGestures {
  // emit(event); setTimer(fn, ms) returns a handle for clearTimer(handle).
  constructor({ emit, setTimer = (fn, ms) => setTimeout(fn, ms), clearTimer = (handle) => clearTimeout(handle), longPressMs = LONG_PRESS_MS }) {
    this.emit = emit;
    this.setTimer = setTimer;
    this.clearTimer = clearTimer;
    this.longPressMs = longPressMs;
    this.fingers = new Set();
    this.gesture = null;
  }

  down(id, point) {
    this.fingers.add(id);
    if (this.fingers.size === 1) {
      this.emit({ kind: EventKind.pointer, a: point.x, b: point.y });
      this.gesture = { right: false, done: false, point, timer: null };
      this.armLongPress();
    } else if (this.gesture) {
      this.gesture.right = true;
    }
  }

  // A finger that travels is steering, not pressing long.
  move(id, point) {
    if (!this.fingers.has(id) || this.fingers.size > 1 || !this.gesture) return;
    this.gesture.point = point;
    this.emit({ kind: EventKind.pointer, a: point.x, b: point.y });
    if (!this.gesture.done) this.armLongPress();
  }

  // `cancelled`: the browser took the touch over (a scroll, a system gesture).
  up(id, cancelled = false) {
    if (!this.fingers.delete(id) || this.fingers.size > 0 || !this.gesture) return;
    const gesture = this.gesture;
    this.gesture = null;
    this.clearTimer(gesture.timer);
    if (gesture.done || cancelled) return;
    if (gesture.right) {
      this.emit({ kind: EventKind.click, a: RIGHT, b: 0 });
      return;
    }
    for (const move of approachMoves(gesture.point)) this.emit(move);
    this.emit({ kind: EventKind.click, a: LEFT, b: 0 });
  }

  armLongPress() {
    const gesture = this.gesture;
    this.clearTimer(gesture.timer);
    gesture.timer = this.setTimer(() => {
      gesture.done = true;
      this.emit({ kind: EventKind.click, a: RIGHT, b: 0 });
    }, this.longPressMs);
  }

  // Every timer stopped: the run is over.
  reset() {
    if (this.gesture) this.clearTimer(this.gesture.timer);
    this.gesture = null;
    this.fingers.clear();
  }
}
