// One run's side of the calls between the program and its page (Module.page;
// src/host/web/Page.cpp has the other side of every call). It reaches the
// player's screen and sound card only while its run is the current one, so
// an ending run never touches the next. At its end it lets go of the
// program's instance and of what was queued for it, so that nothing of the
// page keeps an ended program (and its memory) reachable.
import { InputQueue } from './input-queue.js';

export class RunPage {
  constructor(player) {
    this.player = player;
    this.input = new InputQueue();
    this.presented = 0;
    this.program = null; // the program's instance (its Module) while it runs
    this.live = true;
    this.music = null; // the module as it comes (issue-fetch.js's fetchInTwo), set by the player
    this.held = null; // what the program's waits hold for (holdUntil)
    let ended;
    this.ended = new Promise((resolve) => {
      ended = resolve;
    });
    this.programEnded = (code) => {
      this.live = false;
      this.program = null;
      this.input = new InputQueue();
      ended(code);
    };
  }

  push(event) {
    this.input.push(event);
  }

  nextEvent() {
    return this.input.next();
  }

  wait(ms, frame) {
    if (this.held) return Promise.all([this.held, this.input.wait(ms, frame)]);
    return this.input.wait(ms, frame);
  }

  // The program's waits hold until `promise` settles: at start-up, for the
  // module's head, which the program reads after its first wait.
  holdUntil(promise) {
    const held = promise.finally(() => {
      if (this.held === held) this.held = null;
    });
    this.held = held;
  }

  present(rgba, width, height) {
    if (!this.live) return;
    this.player.draw(rgba, width, height);
    this.presented += 1;
    this.lastPresentAt = performance.now();
    this.player.root.dispatchEvent(new CustomEvent('dovrel-frame', { bubbles: true }));
  }

  showGraphics(graphics) {
    if (this.live) this.player.showGraphics(graphics);
  }

  clearText() {
    if (this.live) this.player.text.clear();
  }

  writeText(text, colour) {
    if (this.live) this.player.text.write(text, colour);
  }

  note(text) {
    if (this.live) this.player.note(text);
  }

  audioOpen(rate, channels) {
    return this.player.sound.open(rate, channels);
  }

  audioClose() {
    this.player.sound.close();
  }

  toggleMute() {
    return this.player.sound.toggleMute();
  }

  changeVolume(step, steps) {
    return this.player.sound.changeVolume(step, steps);
  }

  toggleFullscreen() {
    this.player.toggleFullscreen();
  }

  // The program judged the module by its head; the sound card gets the
  // whole of it, when it is in.
  musicLoad(bytes) {
    if (!this.live) return;
    const music = this.music;
    if (!music || music.done) {
      this.player.sound.load(music ? music.bytes : bytes);
      return;
    }
    music.whole.then((whole) => {
      if (!this.live) return;
      this.player.sound.load(whole);
    }, (failure) => this.musicFailed(failure));
  }

  musicFailed(failure) {
    if (this.live) this.player.note(`${failure.message} The magazine goes on without its music.`);
  }

  musicPlay(playing) {
    if (this.live) this.player.sound.play(playing);
  }
}
