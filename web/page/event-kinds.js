// The kinds of event in the page's input queue: the numbers the program's
// side reads (PageEventKind in src/host/web/Page.h; a unit test holds the two
// tables equal).
export const EventKind = Object.freeze({
  none: 0,
  pointer: 1, // a: frame x, b: frame y
  button: 2, // a: 1 left, 2 right, 4 middle; b: 1 down, 0 up
  keyDown: 3, // a: USB usage; b: modifiers (1 ctrl, 2 alt, 4 shift); c: repeat
  keyUp: 4,
  text: 5, // text: the typed characters
  quit: 6, // the reader left the page
  click: 7, // a: the button, pressed and released as a script's click (a tap)
});

// The mouse buttons' numbers in the queue, by PointerEvent.button.
export const BUTTON_OF_POINTER = Object.freeze({ 0: 1, 1: 4, 2: 2 });
export const LEFT = 1;
export const RIGHT = 2;
