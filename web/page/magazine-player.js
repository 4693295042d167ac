// One magazine on a page: its screen, text screen and sound card, and its
// runs, one at a time. run() resolves with the run's result when the program
// ends; stop() asks the current run to end and waits for it.
import { EventKind } from './event-kinds.js';
import { attachInput } from './input-listeners.js';
import { addressOf, FetchFailure, fetchBytes, fetchInTwo, fetchProgram, fetchText, fileInOne, issueDescription, progressLine } from './issue-fetch.js';
import { RunPage } from './run-page.js';
import { screenSize } from './screen-fit.js';
import { SoundCard } from './sound-card.js';
import { TextScreen } from './text-screen.js';

// The page's own files sit beside this module; in the single file the
// modules are data: URLs, and the files are the document's (whose fetches
// web/single/inline-files.js answers).
const FOLDER = /^(https?|file):/.test(import.meta.url) ? import.meta.url : document.baseURI;
const PROGRAM_WASM = new URL('./dovrel-program.wasm', FOLDER);
const PROGRAM_PACKED = new URL('./dovrel-program.wasm.gz', FOLDER);
// The program's verdict on a module is its signature
// (src/driver/ModulePlayerBrowser.cpp), which ends at this byte: the rest
// of the module may come while the title shows.
const MODULE_HEAD = 1084;
const words = (text) => (text || '').split(' ').filter((word) => word.length > 0);

export class MagazinePlayer {
  // parts: {root, canvas, textBox, status?, again?}; `bare`: the screen alone,
  // fitted to the root's box (an embedded player).
  constructor(parts, { bare = false } = {}) {
    Object.assign(this, parts);
    this.bare = bare;
    this.document = this.root.ownerDocument;
    this.window = this.document.defaultView;
    this.text = new TextScreen(this.textBox);
    this.sound = new SoundCard();
    this.current = null; // the RunPage of the run in progress
    this.lastOptions = null;
    this.program = null; // the program, fetched and compiled once (loadProgram)
    this.image = null; // the frame's pixels, one for the player's life
    this.scale = 'auto';
    attachInput(this.canvas, {
      send: (event) => this.current && this.current.push(event),
      wake: () => this.sound.wake().catch(() => {}),
    });
    if (this.again) this.again.addEventListener('click', () => this.run(this.lastOptions));
    this.resizeObserver = new this.window.ResizeObserver(() => this.fit());
    this.resizeObserver.observe(this.root);
    this.window.addEventListener('resize', () => this.fit());
    this.document.addEventListener('fullscreenchange', () => this.fit());
    this.window.addEventListener('pagehide', () => this.current && this.current.push({ kind: EventKind.quit }));
    this.fit();
  }

  // --- the screen ---

  setScale(mode) {
    this.scale = mode;
    this.fit();
  }

  fit() {
    const full = this.document.fullscreenElement === this.root;
    const view = { w: this.window.innerWidth, h: this.window.innerHeight };
    // Fullscreen: the whole screen; bare: the element's box; on the page:
    // its width, and the window's height below the header.
    let box = view;
    if (!full && this.bare) box = { w: this.root.clientWidth || view.w, h: this.root.clientHeight || view.h };
    else if (!full) box = { w: this.root.clientWidth || view.w, h: view.h - Math.max(0, this.root.offsetTop) - 8 };
    const size = screenSize({ box, ratio: this.window.devicePixelRatio || 1, width: this.canvas.width, height: this.canvas.height, mode: this.scale });
    this.canvas.style.width = size.width + 'px';
    this.canvas.style.height = size.height + 'px';
  }

  // A frame from the program: into the one ImageData, remade only when the
  // screen's size changes, so that runs one after another allocate nothing.
  draw(rgba, width, height) {
    const canvas = this.canvas;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      this.fit();
    }
    this.canvasContext ||= canvas.getContext('2d', { alpha: false });
    if (!this.image || this.image.width !== width || this.image.height !== height) this.image = this.canvasContext.createImageData(width, height);
    this.image.data.set(rgba);
    this.canvasContext.putImageData(this.image, 0, 0);
  }

  showGraphics(graphics) {
    this.root.classList.toggle('text', !graphics);
  }

  toggleFullscreen() {
    if (this.document.fullscreenElement) this.document.exitFullscreen().catch(() => {});
    else this.root.requestFullscreen().catch(() => {});
  }

  note(text) {
    if (this.status) this.status.textContent = text;
  }

  // --- the runs ---

  // The current run ends as the reader's leaving ends it; resolves then.
  async stop() {
    const run = this.current;
    if (!run) return;
    if (!run.started) {
      // Still loading: nothing runs yet to leave.
      this.current = null;
      run.programEnded(null);
      return;
    }
    run.push({ kind: EventKind.quit });
    await run.ended;
  }

  // Runs the program once. options: {issue (a folder or a data file's
  // address), data, module (bytes) or music (issue-fetch.js's fetchInTwo
  // form), sound, midas, script (text) or scriptUrl,
  // record, trace}. Resolves with {exitCode, console, lines, snaps,
  // recording, trace} (recording: with `record`, the live session in the
  // replay form, for the headless host; trace: with `trace`, DOVREL_TRACE's
  // lines); a failure to fetch is said on the text screen and gives exitCode
  // null.
  async run(options = {}) {
    await this.stop();
    if (this.again) this.again.hidden = true;
    this.note('');
    this.text.clear();
    this.showGraphics(false);
    const page = new RunPage(this);
    this.current = page;
    this.lastOptions = options;
    let loaded;
    try {
      page.loading = true;
      loaded = await this.load(options, page);
    } catch (error) {
      page.loading = false;
      return this.failed(page, error);
    }
    page.loading = false;
    if (this.current !== page) return { exitCode: null, console: '', lines: [], snaps: {} };
    this.lastOptions = { ...options, data: loaded.data, module: null, music: loaded.music, script: loaded.script, scriptUrl: undefined };
    this.describe(loaded.description);
    let result;
    try {
      result = await this.start(page, loaded, options);
    } catch (error) {
      page.programEnded(null);
      return this.failed(page, error);
    }
    if (this.current === page) {
      this.current = null;
      if (this.again) this.again.hidden = false;
    }
    return result;
  }

  // A run that could not start: its words on the text screen.
  failed(page, error) {
    if (this.current !== page) return { exitCode: null, console: '', lines: [], snaps: {} };
    const failure = error instanceof FetchFailure ? error
      : new FetchFailure(`dovrel: the page could not start the magazine: ${error && error.message ? error.message : error}.`,
        'Reload the page; a browser without WebAssembly or ES modules cannot run it.');
    this.text.clear();
    this.text.failure(failure.message, failure.hint);
    this.showGraphics(false);
    this.current = null;
    if (this.again) this.again.hidden = false;
    return { exitCode: null, console: this.text.text, lines: [], snaps: {}, failure: failure.message };
  }

  // The program, the issue and the script, with the progress line.
  async load(options, page) {
    const origin = this.window.location.origin;
    const base = this.document.baseURI;
    const parts = [];
    const counted = (name) => {
      const part = { name, received: 0, total: 0 };
      parts.push(part);
      return (received, total) => {
        if (!page.loading) return;
        part.received = received;
        part.total = total;
        this.text.progress(progressLine(parts));
      };
    };
    const program = this.loadProgram(counted('the program'), origin);
    const script = options.scriptUrl ? fetchText(addressOf(options.scriptUrl, base, 'the script'), { origin }) : options.script;
    let issue;
    if (options.data) {
      const music = options.music || (options.module ? fileInOne(options.module) : null);
      issue = { description: issueDescription(null), data: options.data, music };
    } else {
      issue = this.fetchIssue(options.issue || '', base, origin, counted, program.arrived);
    }
    const [wasm, create, loadedIssue, scriptText] = await Promise.all([program.compiled, program.create, issue, script]);
    // A live run starts while the module's head comes (its first wait holds
    // for it); a script's, on the headless host, never waits for the page.
    if (loadedIssue.music && scriptText !== undefined) await loadedIssue.music.head;
    return { wasm, create, ...loadedIssue, script: scriptText };
  }

  // The program for every run of the player: its bytes fetched (gzipped
  // where they can be) and compiled once (`arrived` when the bytes are in),
  // and its glue module imported while they come.
  loadProgram(progress, origin) {
    if (this.program) return this.program;
    const bytes = fetchProgram(PROGRAM_PACKED, PROGRAM_WASM, { progress, origin });
    const program = {
      arrived: bytes.then(() => {}),
      compiled: bytes.then((wasm) => WebAssembly.compile(wasm)),
      create: import('./dovrel-program.js').then((glue) => glue.default),
    };
    this.program = program;
    Promise.all([program.compiled, program.create]).catch(() => {
      if (this.program === program) this.program = null;
    });
    return program;
  }

  async fetchIssue(where, base, origin, counted, programArrived) {
    const address = addressOf(where || './', base, 'the issue');
    const dataFile = /\.dat$/i.test(address.pathname);
    const folder = dataFile ? new URL('./', address) : new URL(address.href.replace(/\/?([?#].*)?$/, '/'));
    let description = issueDescription(null);
    const progress = counted('the issue');
    // The data file under its usual name comes while issue.json is on its
    // way (a round trip less); another name in it makes that one go.
    const guessed = new AbortController();
    const guess = fetchBytes(dataFile ? address : new URL(description.data, folder), { progress, origin, signal: guessed.signal });
    guess.catch(() => {});
    if (!dataFile) {
      const json = await fetchText(new URL('issue.json', folder), { optional: true, origin });
      if (json) {
        try {
          description = issueDescription(JSON.parse(json));
        } catch {
          description = issueDescription(null);
        }
      }
    }
    let data = guess;
    if (!dataFile && description.data !== issueDescription(null).data) {
      guessed.abort();
      data = fetchBytes(new URL(description.data, folder), { progress, origin });
    }
    // The music's head comes at once (the start-up reads it), the rest after
    // what the title needs, not alongside it.
    const needed = Promise.all([data, programArrived]);
    const music = description.module ? fetchInTwo(new URL(description.module, folder), MODULE_HEAD, { origin }, needed) : null;
    const [dataBytes] = await needed;
    return { description, data: dataBytes, music };
  }

  describe(description) {
    if (description.language) this.root.lang = description.language;
    if (this.onDescription) this.onDescription(description);
  }

  async start(page, loaded, options) {
    const lines = [];
    const line = (text) => {
      lines.push(text);
      this.text.writeConsoleLine(text);
    };
    this.text.clear();
    let fs = null;
    const stopped = (what) => {
      line('dovrel: the program stopped: ' + what);
      page.programEnded(-1);
    };
    page.music = loaded.music;
    const program = {
      page,
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(loaded.wasm, imports).then((instance) => receive(instance, loaded.wasm), stopped);
        return {};
      },
      // Given, so that the program never resolves its files against its own
      // address (a data: URL in the single file).
      locateFile: (name) => new URL(name, FOLDER).href,
      arguments: words(options.sound),
      print: line,
      printErr: line,
      preRun: [
        (module) => {
          page.program = module;
          const { FS, ENV } = module;
          FS.mkdir('/issue');
          if (loaded.data) FS.writeFile('/issue/dovrel4.dat', loaded.data);
          const music = loaded.music;
          const written = (head) => FS.writeFile('/issue/dovrel4.s3m', head);
          if (music && music.headBytes) written(music.headBytes);
          else if (music) page.holdUntil(music.head.then(written, (failure) => page.musicFailed(failure)));
          FS.chdir('/issue');
          if (options.midas !== undefined && options.midas !== null) ENV.MIDAS = options.midas;
          if (loaded.script !== undefined) {
            FS.writeFile('/issue/script.txt', loaded.script);
            ENV.DOVREL_HOST = 'headless';
            ENV.DOVREL_SCRIPT = '/issue/script.txt';
          }
          if (options.record) ENV.DOVREL_RECORD = '/issue/session.txt';
          if (options.trace) ENV.DOVREL_TRACE = '/issue/trace.txt';
          fs = FS;
        },
      ],
      onAbort: stopped,
    };
    page.started = true;
    await loaded.create(program);
    const exitCode = await page.ended;
    const snaps = {};
    for (const name of fs ? fs.readdir('/issue') : []) {
      const found = name.match(/^(.*)\.(idx|pal)$/);
      if (found) (snaps[found[1]] ||= {})[found[2]] = fs.readFile('/issue/' + name);
    }
    const text = (wanted, file) => (wanted && fs && fs.analyzePath(file).exists ? fs.readFile(file, { encoding: 'utf8' }) : null);
    return {
      exitCode, console: this.text.text, lines, snaps,
      recording: text(options.record, '/issue/session.txt'), trace: text(options.trace, '/issue/trace.txt'),
    };
  }

  // A dropped or chosen issue: the data file, and the module if it came along.
  async openFiles(files) {
    const chosen = {};
    for (const file of files) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (/\.dat$/i.test(file.name)) chosen.data = bytes;
      else chosen.module = bytes;
    }
    if (!chosen.data) {
      this.note('no data file (dovrel4.dat) among the files');
      return null;
    }
    const { sound, midas } = this.lastOptions || {};
    return this.run({ sound, midas, data: chosen.data, module: chosen.module || null });
  }
}
