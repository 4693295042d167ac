// The page's input queue, read by the program at its service points
// (dovrel_next_event and dovrel_wait in src/host/web/Page.cpp). push() is
// the one way in for the pointer, the keys and the page itself.
export class InputQueue {
  constructor() {
    this.events = [];
    this.waiter = null;
  }

  // {kind, a, b, c, text}: kinds from event-kinds.js.
  push(event) {
    this.events.push({ a: 0, b: 0, c: 0, text: '', ...event });
    if (this.waiter) this.waiter();
  }

  next() {
    return this.events.shift();
  }

  // Resolves when an event arrives, `ms` pass (never when negative), or
  // (with `frame`) the display's next frame begins.
  wait(ms, frame) {
    return new Promise((resolve) => {
      let timer = 0;
      let request = 0;
      const finish = () => {
        clearTimeout(timer);
        if (request) cancelAnimationFrame(request);
        this.waiter = null;
        resolve();
      };
      if (this.events.length) {
        finish();
        return;
      }
      this.waiter = finish;
      if (ms >= 0) timer = setTimeout(finish, ms);
      if (frame) request = requestAnimationFrame(finish);
    });
  }
}
