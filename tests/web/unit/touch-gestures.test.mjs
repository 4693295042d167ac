// Touch as a mouse, on virtual time: what a tap, a long press, a second
// finger and a cancelled touch put in the queue.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { EventKind, LEFT, RIGHT } from '../../../web/page/event-kinds.js';
import { approachMoves, EDGE_LEFT, EDGE_RIGHT, LONG_PRESS_MS, TouchGestures } from '../../../web/page/touch-gestures.js';

// Timers that run only when the test moves the clock.
function virtualClock() {
  let now = 0;
  let next = 1;
  const timers = new Map();
  return {
    setTimer: (fn, ms) => {
      timers.set(next, { fn, at: now + ms });
      return next++;
    },
    clearTimer: (handle) => timers.delete(handle),
    advance(ms) {
      now += ms;
      for (const [handle, timer] of [...timers]) {
        if (timer.at <= now) {
          timers.delete(handle);
          timer.fn();
        }
      }
    },
  };
}

function gestures() {
  const events = [];
  const clock = virtualClock();
  const touch = new TouchGestures({ emit: (event) => events.push(event), ...clock });
  return { events, clock, touch };
}

const moves = (events) => events.filter((e) => e.kind === EventKind.pointer).map((e) => e.a);
const clicks = (events) => events.filter((e) => e.kind === EventKind.click).map((e) => e.a);

describe('a tap', () => {
  it('moves both ways onto the point, then clicks left there', () => {
    const { events, touch } = gestures();
    touch.down(1, { x: 413, y: 447 });
    touch.up(1);
    assert.deepEqual(moves(events), [413, 412, 414, 413]);
    assert.deepEqual(clicks(events), [LEFT]);
    assert.deepEqual(events.at(-1), { kind: EventKind.click, a: LEFT, b: 0 });
    assert.ok(events.filter((e) => e.kind === EventKind.pointer).every((e) => e.b === 447));
  });

  it('keeps every move apart with a change-nothing event, so none merge', () => {
    const { events, touch } = gestures();
    touch.down(1, { x: 300, y: 200 });
    touch.up(1);
    const approach = events.slice(1, -1);
    for (let i = 0; i < approach.length; i += 2) {
      assert.equal(approach[i].kind, EventKind.pointer);
      assert.deepEqual(approach[i + 1], { kind: EventKind.button, a: LEFT, b: 0 });
    }
  });

  const edges = [
    ['just inside the right band', EDGE_RIGHT, [EDGE_RIGHT - 1, EDGE_RIGHT, EDGE_RIGHT]],
    ['just inside the left band', EDGE_LEFT, [EDGE_LEFT, EDGE_LEFT + 1, EDGE_LEFT]],
    ['in the right band itself, from the inside', 630, [629, 630, 630]],
  ];
  for (const [name, x, expected] of edges) {
    it('approaches without entering an edge band: ' + name, () => {
      assert.deepEqual(moves(approachMoves({ x, y: 100 })), expected);
    });
  }

  it('a finger that travels clicks where it was lifted', () => {
    const { events, touch } = gestures();
    touch.down(1, { x: 100, y: 100 });
    touch.move(1, { x: 140, y: 120 });
    touch.up(1);
    assert.deepEqual(moves(events).slice(-1), [140]);
    assert.deepEqual(clicks(events), [LEFT]);
  });
});

describe('the right button', () => {
  it('a long press clicks right once, and its lifting nothing more', () => {
    const { events, clock, touch } = gestures();
    touch.down(1, { x: 50, y: 60 });
    clock.advance(LONG_PRESS_MS - 1);
    assert.deepEqual(clicks(events), []);
    clock.advance(1);
    touch.up(1);
    assert.deepEqual(clicks(events), [RIGHT]);
  });

  it('steering postpones the long press', () => {
    const { events, clock, touch } = gestures();
    touch.down(1, { x: 50, y: 60 });
    clock.advance(LONG_PRESS_MS - 100);
    touch.move(1, { x: 55, y: 60 });
    clock.advance(200);
    assert.deepEqual(clicks(events), []);
    touch.up(1);
    assert.deepEqual(clicks(events), [LEFT]);
  });

  it('a second finger makes the tap a right click, without the approach', () => {
    const { events, touch } = gestures();
    touch.down(1, { x: 50, y: 60 });
    touch.down(2, { x: 90, y: 60 });
    touch.up(2);
    touch.up(1);
    assert.deepEqual(clicks(events), [RIGHT]);
    assert.deepEqual(moves(events), [50]);
  });
});

describe('a touch the browser takes over', () => {
  it('clicks nothing, and no timer fires later', () => {
    const { events, clock, touch } = gestures();
    touch.down(1, { x: 50, y: 60 });
    touch.up(1, true);
    clock.advance(LONG_PRESS_MS * 2);
    assert.deepEqual(clicks(events), []);
  });
});
