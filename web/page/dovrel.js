// The page's side of the machine: the canvas, the text screen, the input
// queue the program reads at its service points, the sound card (chiptune3:
// libopenmpt in an AudioWorklet), and the runs themselves.
//
// Address parameters:
//   ?sound=-s4%20-m22050   the program's parameters (the sound options), split at spaces
//   ?midas=-s5             the MIDAS variable
//   ?issue=DIR             where dovrel4.dat (and dovrel4.s3m) are; default: this folder
//   ?script=URL            run a headless script instead of a reader (the tests' way)
// window.dovrel.run({script, sound, midas, data, module, record, trace}) starts a run from
// code; it resolves with {exitCode, console, snaps, recording, trace} when the program ends
// (recording: with `record`, the live session in the replay form, for the headless host;
// trace: with `trace`, DOVREL_TRACE's lines).

import { ChiptuneJsPlayer } from './chiptune3/chiptune3.js';

const WIDTH = 640;
const HEIGHT = 480;
const LONG_PRESS_MS = 500;
const VOLUME_STEPS = 10;

const canvas = document.getElementById('screen');
const context2d = canvas.getContext('2d', { alpha: false });
const image = context2d.createImageData(WIDTH, HEIGHT);
const consoleBox = document.getElementById('console');
const statusLine = document.getElementById('status');
const again = document.getElementById('again');
const scaleChoice = document.getElementById('scale');

// USB usage numbers of the keys the machine knows, by KeyboardEvent.code.
const USAGE = {
  Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46,
  Insert: 73, Home: 74, PageUp: 75, Delete: 76, End: 77, PageDown: 78,
  ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82,
  NumpadSubtract: 86, NumpadAdd: 87, NumpadEnter: 88,
};
for (let i = 0; i < 26; ++i) USAGE['Key' + String.fromCharCode(65 + i)] = 4 + i;
for (let i = 1; i <= 12; ++i) USAGE['F' + i] = 57 + i;

// --- the sound card ---------------------------------------------------------

class SoundCard {
  constructor() { this.volume = VOLUME_STEPS; this.muted = false; }
  open(rate, channels) {
    if (typeof AudioWorkletNode === 'undefined') return false;
    this.close();
    try {
      this.context = new AudioContext({ sampleRate: rate });
    } catch (e) {
      this.context = new AudioContext();
    }
    this.output = this.context.createGain();
    if (channels === 1) {
      this.output.channelCount = 1;
      this.output.channelCountMode = 'explicit';
    }
    this.output.connect(this.context.destination);
    this.applyVolume();
    this.player = new ChiptuneJsPlayer({ context: this.context, repeatCount: -1 });
    this.ready = new Promise((resolve) => this.player.onInitialized(resolve));
    this.ready.then(() => this.player.gain.connect(this.output));
    return true;
  }
  close() {
    if (!this.context) return;
    this.context.close();
    this.context = null;
    this.player = null;
  }
  load(bytes) {
    const player = this.player;
    if (!player) return;
    this.ready.then(() => player.play(bytes.buffer));
  }
  play(playing) {
    const player = this.player;
    if (!player) return;
    this.ready.then(() => (playing ? player.unpause() : player.pause()));
  }
  // Browsers start sound only after the reader's first gesture.
  resume() { if (this.context && this.context.state === 'suspended') this.context.resume(); }
  applyVolume() { if (this.output) this.output.gain.value = this.muted ? 0 : this.volume / VOLUME_STEPS; }
  toggleMute() { this.muted = !this.muted; this.applyVolume(); return this.muted; }
  changeVolume(step) {
    this.volume = Math.max(0, Math.min(VOLUME_STEPS, this.volume + step));
    this.applyVolume();
    return this.volume;
  }
}

// --- the machine's page object (Module.page) ---------------------------------

class Page {
  constructor() {
    this.events = [];
    this.waiter = null;
    this.sound = new SoundCard();
  }
  push(event) {
    this.events.push(event);
    if (this.waiter) this.waiter();
  }
  nextEvent() { return this.events.shift(); }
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
      if (this.events.length) { finish(); return; }
      this.waiter = finish;
      timer = setTimeout(finish, ms);
      if (frame) request = requestAnimationFrame(finish);
    });
  }
  present(rgba) {
    image.data.set(rgba);
    context2d.putImageData(image, 0, 0);
    this.presented = (this.presented || 0) + 1;
    this.lastPresentAt = performance.now();
    document.dispatchEvent(new CustomEvent('dovrel-frame'));
  }
  showGraphics(graphics) {
    document.body.classList.toggle('text', !graphics);
    if (graphics) canvas.focus();
  }
  clearText() { consoleBox.textContent = ''; }
  writeText(text, colour) {
    const span = document.createElement('span');
    span.className = 'c' + colour;
    span.textContent = text.replace(/\r\n/g, '\n');
    consoleBox.append(span);
    consoleBox.scrollTop = consoleBox.scrollHeight;
  }
  note(text) { statusLine.textContent = text; }
  audioOpen(rate, channels) { return this.sound.open(rate, channels); }
  audioClose() { this.sound.close(); }
  toggleMute() { return this.sound.toggleMute(); }
  changeVolume(step) { return this.sound.changeVolume(step); }
  toggleFullscreen() { toggleFullscreen(); }
  musicLoad(bytes) { this.sound.load(bytes); }
  musicPlay(playing) { this.sound.play(playing); }
}

let page = null;  // the page object of the run in progress

// --- scaling and fullscreen -------------------------------------------------

function fitScreen() {
  const box = document.fullscreenElement ? { w: innerWidth, h: innerHeight }
    : { w: innerWidth - 16, h: innerHeight - 150 };
  const ratio = devicePixelRatio || 1;
  let cssWidth;
  if (scaleChoice.value === 'fit') {
    cssWidth = Math.min(box.w, box.h * WIDTH / HEIGHT);
  } else {
    // Whole device pixels per magazine pixel, so every pixel is as wide as its neighbour.
    const factor = Math.max(1, Math.floor(Math.min(box.w * ratio / WIDTH, box.h * ratio / HEIGHT)));
    cssWidth = WIDTH * factor / ratio;
  }
  canvas.style.width = cssWidth + 'px';
  canvas.style.height = cssWidth * HEIGHT / WIDTH + 'px';
}

function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.getElementById('box').requestFullscreen().catch(() => {});
}

addEventListener('resize', fitScreen);
document.addEventListener('fullscreenchange', fitScreen);
scaleChoice.addEventListener('change', fitScreen);
document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);

// --- input: pointer events for mouse, pen and touch ------------------------

function framePoint(event) {
  const rect = canvas.getBoundingClientRect();
  const x = Math.floor((event.clientX - rect.left) * WIDTH / rect.width);
  const y = Math.floor((event.clientY - rect.top) * HEIGHT / rect.height);
  return { x: Math.max(0, Math.min(WIDTH - 1, x)), y: Math.max(0, Math.min(HEIGHT - 1, y)) };
}

function send(kind, a = 0, b = 0, c = 0, text = '') {
  if (page) page.push({ kind, a, b, c, text });
}
const moveTo = (event) => { const at = framePoint(event); send(1, at.x, at.y); };
const button = (which, down) => send(2, which, down ? 1 : 0);
// A tap's press and release, released once the magazine has read the press.
const click = (which) => send(7, which);

// Touch: a tap is a left click where the finger was; a long press or a
// second finger makes it the right button instead.
const touches = new Map();
let touchGesture = null;

canvas.addEventListener('pointerdown', (event) => {
  if (page) page.sound.resume();
  canvas.focus();
  event.preventDefault();
  if (event.pointerType === 'touch') {
    touches.set(event.pointerId, true);
    if (touches.size === 1) {
      moveTo(event);
      const gesture = { right: false, done: false };
      gesture.timer = setTimeout(() => { gesture.done = true; click(2); }, LONG_PRESS_MS);
      touchGesture = gesture;
    } else if (touchGesture) {
      touchGesture.right = true;
    }
    return;
  }
  canvas.setPointerCapture(event.pointerId);
  moveTo(event);
  const map = { 0: 1, 1: 4, 2: 2 };
  if (map[event.button]) button(map[event.button], true);
});

canvas.addEventListener('pointermove', (event) => {
  if (event.pointerType === 'touch' && touches.size > 1) return;
  for (const each of event.getCoalescedEvents ? event.getCoalescedEvents() : [event]) moveTo(each);
  if (event.pointerType === 'touch' && touchGesture && !touchGesture.done) {
    // A finger that travels is steering, not pressing long.
    clearTimeout(touchGesture.timer);
    touchGesture.timer = setTimeout(() => { touchGesture.done = true; click(2); }, LONG_PRESS_MS);
  }
});

function pointerEnd(event) {
  if (event.pointerType === 'touch') {
    touches.delete(event.pointerId);
    if (touches.size === 0 && touchGesture) {
      clearTimeout(touchGesture.timer);
      if (!touchGesture.done && event.type === 'pointerup') click(touchGesture.right ? 2 : 1);
      touchGesture = null;
    }
    return;
  }
  const map = { 0: 1, 1: 4, 2: 2 };
  if (map[event.button]) button(map[event.button], false);
}
canvas.addEventListener('pointerup', pointerEnd);
canvas.addEventListener('pointercancel', pointerEnd);
canvas.addEventListener('contextmenu', (event) => event.preventDefault());

// --- input: keys ----------------------------------------------------------

addEventListener('keydown', (event) => {
  if (!page || event.target.tagName === 'SELECT') return;
  page.sound.resume();
  const usage = USAGE[event.code];
  const modifiers = (event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.shiftKey ? 4 : 0);
  const typed = event.key.length === 1 && !event.ctrlKey && !event.altKey;
  if (usage === undefined && !typed) return;  // the browser's own keys stay the browser's
  event.preventDefault();
  if (usage !== undefined) send(3, usage, modifiers, event.repeat ? 1 : 0);
  if (typed) send(5, 0, 0, 0, event.key);
});
addEventListener('keyup', (event) => { if (page && USAGE[event.code] !== undefined) send(4); });
addEventListener('pagehide', () => send(6));

// --- the runs -----------------------------------------------------------------

const parameters = new URLSearchParams(location.search);
const words = (text) => (text || '').split(' ').filter((word) => word.length > 0);

async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) return null;
  return new Uint8Array(await response.arrayBuffer());
}

let wasmBinary = null;
let lastIssue = null;

// Runs the program once; resolves when it ends.
async function run(options = {}) {
  const issue = { data: options.data, module: options.module };
  if (!issue.data) {
    const base = parameters.get('issue') ? parameters.get('issue').replace(/\/?$/, '/') : '';
    [issue.data, issue.module] = await Promise.all([fetchBytes(base + 'dovrel4.dat'), fetchBytes(base + 'dovrel4.s3m')]);
  }
  lastIssue = { ...options, ...issue };
  if (!wasmBinary) wasmBinary = await fetchBytes('dovrel-program.wasm');
  again.hidden = true;
  statusLine.textContent = '';
  consoleBox.textContent = '';
  document.body.classList.add('text');
  page = new Page();
  const thisPage = page;
  const lines = [];
  let ended;
  const finished = new Promise((resolve) => { ended = resolve; });
  thisPage.programEnded = (code) => ended(code);
  const line = (text) => { lines.push(text); thisPage.writeText(text + '\n', 7); };
  const program = {
    page: thisPage,
    wasmBinary,
    arguments: words(options.sound),
    print: line,
    printErr: line,
    preRun: [(module) => {
      const { FS, ENV } = module;
      FS.mkdir('/issue');
      if (issue.data) FS.writeFile('/issue/dovrel4.dat', issue.data);
      if (issue.module) FS.writeFile('/issue/dovrel4.s3m', issue.module);
      FS.chdir('/issue');
      if (options.midas !== undefined && options.midas !== null) ENV.MIDAS = options.midas;
      if (options.script !== undefined) {
        FS.writeFile('/issue/script.txt', options.script);
        ENV.DOVREL_HOST = 'headless';
        ENV.DOVREL_SCRIPT = '/issue/script.txt';
      }
      if (options.record) ENV.DOVREL_RECORD = '/issue/session.txt';
      if (options.trace) ENV.DOVREL_TRACE = '/issue/trace.txt';
      thisPage.fs = FS;
    }],
    onAbort: (what) => { line('dovrel: the program stopped: ' + what); ended(-1); },
  };
  await createDovrel(program);
  const exitCode = await finished;
  page = null;
  const snaps = {};
  for (const name of thisPage.fs.readdir('/issue')) {
    const found = name.match(/^(.*)\.(idx|pal)$/);
    if (found) (snaps[found[1]] ||= {})[found[2]] = thisPage.fs.readFile('/issue/' + name);
  }
  const text = (wanted, file) => (wanted && thisPage.fs.analyzePath(file).exists ? thisPage.fs.readFile(file, { encoding: 'utf8' }) : null);
  const recording = text(options.record, '/issue/session.txt');
  const trace = text(options.trace, '/issue/trace.txt');
  again.hidden = false;
  return { exitCode, console: consoleBox.textContent, lines, snaps, recording, trace };
}

again.addEventListener('click', () => run(lastIssue));

// A dropped or chosen issue: the data file, and the module if it came along.
async function openFiles(files) {
  const chosen = {};
  for (const file of files) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (/\.dat$/i.test(file.name)) chosen.data = bytes;
    else chosen.module = bytes;
  }
  if (!chosen.data) { statusLine.textContent = 'no data file (dovrel4.dat) among the files'; return; }
  if (page) { send(6); await new Promise((resolve) => setTimeout(resolve, 200)); }
  run({ ...lastIssue, ...chosen, module: chosen.module || null });
}
document.getElementById('open').addEventListener('change', (event) => openFiles(event.target.files));
addEventListener('dragover', (event) => { event.preventDefault(); document.body.classList.add('dragging'); });
addEventListener('dragleave', () => document.body.classList.remove('dragging'));
addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  openFiles(event.dataTransfer.files);
});

window.dovrel = { run, page: () => page };
fitScreen();
if (parameters.get('manual') === null) {
  (async () => {
    const script = parameters.get('script') ? await (await fetch(parameters.get('script'))).text() : undefined;
    window.dovrel.result = run({ script, sound: parameters.get('sound'), midas: parameters.get('midas') });
  })();
}
