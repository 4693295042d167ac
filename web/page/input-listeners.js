// The reader's hand on one player's screen: mouse and pen as the mouse,
// touch through TouchGestures, keys while the screen has the focus. Events go
// to `send` (the running program's input queue); `wake` on every gesture
// (the sound card may start). Tab is the browser's: it moves the focus on.
import { BUTTON_OF_POINTER, EventKind } from './event-kinds.js';
import { KEY_USAGE, modifierBits, typedText } from './key-usage.js';
import { framePoint } from './screen-fit.js';
import { TouchGestures } from './touch-gestures.js';

export function attachInput(canvas, { send, wake }) {
  const at = (event) => framePoint(event.clientX, event.clientY, canvas.getBoundingClientRect(), canvas.width, canvas.height);
  const touch = new TouchGestures({ emit: send });
  const moveTo = (event) => {
    const point = at(event);
    send({ kind: EventKind.pointer, a: point.x, b: point.y });
  };

  const listeners = {
    pointerdown: (event) => {
      wake();
      canvas.focus({ preventScroll: true });
      event.preventDefault();
      if (event.pointerType === 'touch') {
        touch.down(event.pointerId, at(event));
        return;
      }
      canvas.setPointerCapture(event.pointerId);
      moveTo(event);
      const which = BUTTON_OF_POINTER[event.button];
      if (which) send({ kind: EventKind.button, a: which, b: 1 });
    },
    pointermove: (event) => {
      if (event.pointerType === 'touch') {
        touch.move(event.pointerId, at(event));
        return;
      }
      for (const each of event.getCoalescedEvents ? event.getCoalescedEvents() : [event]) moveTo(each);
    },
    pointerup: (event) => {
      if (event.pointerType === 'touch') {
        touch.up(event.pointerId);
        return;
      }
      const which = BUTTON_OF_POINTER[event.button];
      if (which) send({ kind: EventKind.button, a: which, b: 0 });
    },
    pointercancel: (event) => {
      if (event.pointerType === 'touch') touch.up(event.pointerId, true);
      else listeners.pointerup(event);
    },
    contextmenu: (event) => event.preventDefault(),
    keydown: (event) => {
      const usage = KEY_USAGE[event.code];
      const text = typedText(event);
      if (usage === undefined && !text) return; // the browser's own keys stay the browser's
      wake();
      event.preventDefault();
      if (usage !== undefined) send({ kind: EventKind.keyDown, a: usage, b: modifierBits(event), c: event.repeat ? 1 : 0 });
      if (text) send({ kind: EventKind.text, text });
    },
    keyup: (event) => {
      if (KEY_USAGE[event.code] !== undefined) send({ kind: EventKind.keyUp });
    },
  };
  for (const [name, listener] of Object.entries(listeners)) canvas.addEventListener(name, listener);
  return () => {
    touch.reset();
    for (const [name, listener] of Object.entries(listeners)) canvas.removeEventListener(name, listener);
  };
}
