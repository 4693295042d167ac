// The page in a real browser (Debian's chromium through playwright-core),
// against the native program on the headless host:
//   snapshots  the same script gives byte-identical snapshots (indices and DAC),
//              and its console reaches the text screen without raw terminal sequences
//   damaged    a damaged data file shows the loader's own message in the text screen
//   touch      taps on a high-density screen open a menu item, the screen then
//              as the native program shows it
//   tap-turn   a tap on the viewer's next-page button turns the page
//   credits    keys take the reader out, and the credits fill the text screen
//   music      the first click starts the module, at the rate -m asks for; no
//              byte of the player moves before it; a new run on the page plays
//              its module from the start on the same sound card; a module the
//              player cannot read is said, and the magazine goes on; issue.json's
//              title and language are the page's, and without a module none is
//              asked for
//   embed      both embedding forms far down a host page: no focus taken, no
//              scroll; Tab leaves each screen; two players stay independent
//   progress   under a slow network the progress line counts the program's
//              (its gzip file's) and the issue's bytes before the title
//   late-music the module held back after its first bytes: the title shows,
//              and the music plays after the click once the rest is in; a rest
//              that breaks off, or a module not there, is said in words; a bad
//              signature is still the program's line at start-up, the rest not yet sent
//   gzip       the program's gzip file sent as it is, marked Content-Encoding, missing
//              or broken off: the title each time, from the gzip file alone
//              when it came, else from the plain wasm, and no error in the console
//   failures   each failure to start says what failed, in words, on the page
//   phone      a phone upright and on its side: no horizontal scroll, the
//              whole screen and the text screen in view
//   reopen     an issue opened while the first run goes on takes the keys
//   release    a run that ended leaves nothing of its program reachable: after
//              "Read again" and a GC, the first run's instance and its memory
//              are gone, while the running one's instance is not
//   click      a mouse's click on menu items 2 and 3, released at once or after
//              60 ms, shows the contents list; a button held into the list opens
//              the row under the pointer; a right click in an article steps back
//              one screen: each screen as the native program shows it
//   fade       the pointer moving while the contents list fades in: the mouse
//              handler (which draws the cursor) runs during the fade, not after
//   replay     a live session with the mouse moving through a page turn and a
//              fade is recorded; the page's headless host replays it, and the
//              screen at rest before each key the reader pressed is the same
//
// node browser-test.mjs CASE --viewer DIR --issue DIR --native PROGRAM --script FILE
// Exit 0 passed, 1 failed, 77 skipped (with the reason on standard error).

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import { canvasPoint as pointOn, chromiumOrSkip, chromiumPath, differingFrom, differingPixels, fail, musicPast, presented, snapRgb, waitAtRest } from './page-driver.mjs';

const args = process.argv.slice(2);
const which = args[0];
const option = (name) => { const at = args.indexOf('--' + name); return at < 0 ? undefined : args[at + 1]; };
const absolute = (name) => (option(name) ? path.resolve(option(name)) : undefined);
const viewer = absolute('viewer');
const issue = absolute('issue');
const native = absolute('native');
const scriptFile = absolute('script');
const chromium = await chromiumOrSkip(viewer);

// --- the native program on the headless host --------------------------------

function runNative(script, dataFile) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'dovrel-web-'));
  fs.copyFileSync(dataFile || path.join(issue, 'dovrel4.dat'), path.join(dir, 'dovrel4.dat'));
  if (!dataFile && fs.existsSync(path.join(issue, 'dovrel4.s3m'))) {
    fs.copyFileSync(path.join(issue, 'dovrel4.s3m'), path.join(dir, 'dovrel4.s3m'));
  }
  fs.writeFileSync(path.join(dir, 'script.txt'), script);
  const run = spawnSync(native, [], {
    cwd: dir,
    env: { ...process.env, DOVREL_HOST: 'headless', DOVREL_SCRIPT: path.join(dir, 'script.txt'), DOVREL_CONSOLE: 'utf8' },
    encoding: 'utf8',
  });
  const snap = (name) => ({ idx: fs.readFileSync(path.join(dir, name + '.idx')), pal: fs.readFileSync(path.join(dir, name + '.pal')) });
  return { exitCode: run.status, out: run.stdout, err: run.stderr, snap, dir };
}

// --- the page ----------------------------------------------------------------

const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
// routes: names answered by a handler of their own (request, response).
function serve(roots, routes = new Map()) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    if (routes.has(name)) {
      routes.get(name)(request, response);
      return;
    }
    for (const root of roots) {
      const file = path.join(root, name);
      if (file.startsWith(root) && fs.existsSync(file) && fs.statSync(file).isFile()) {
        const bytes = fs.readFileSync(file);
        response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Content-Length': bytes.length });
        response.end(bytes);
        return;
      }
    }
    response.writeHead(404);
    response.end();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The issue's description, as the export writes it beside the data file.
const described = fs.mkdtempSync(path.join(os.tmpdir(), 'dovrel-web-'));
const hasModule = fs.existsSync(path.join(issue, 'dovrel4.s3m'));
fs.writeFileSync(path.join(described, 'issue.json'),
  JSON.stringify({ title: 'Сквол #4', language: 'ru', data: 'dovrel4.dat', module: hasModule ? 'dovrel4.s3m' : null }));
const hostPages = path.join(described, 'host');
fs.mkdirSync(hostPages);
const routes = new Map();
const server = await serve([path.resolve(viewer), described, path.resolve(issue)], routes);
const base = 'http://127.0.0.1:' + server.address().port + '/';
const browser = await chromium.launch({ executablePath: chromiumPath, args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'] });
// The touch case also runs on a high-density screen (1.5 device pixels a CSS
// pixel), where a magazine pixel covers a fractional number of CSS pixels.
const touchCases = ['touch', 'tap-turn', 'phone'];
const context = await browser.newContext({
  viewport: { width: 1280, height: 800 },
  hasTouch: touchCases.includes(which),
  deviceScaleFactor: which === 'touch' ? 1.5 : 1,
});
const page = await context.newPage();
// What the page says in the console besides a failed resource's own line
// (which the browser writes): uncaught errors, its own complaints.
const pageErrors = [];
page.on('pageerror', (error) => {
  pageErrors.push(error.message);
  console.error('page error: ' + error.message);
});
page.on('console', (message) => {
  if (message.type() === 'error' && !/^Failed to load resource|blocked by CORS policy/.test(message.text())) pageErrors.push(message.text());
});

// A player's frames so far (-2 while it runs nothing), by the selector of
// its element, in the page or one of its frames.
const framesOf = (on, selector = '#magazine') => presented(on, selector);
async function firstFrame(on = page, selector = '#magazine') {
  await on.waitForFunction((which) => { const player = document.querySelector(which).player; return player && player.current && player.current.presented > 0; },
    selector, { timeout: 20000 });
}

async function finish(code) {
  await browser.close();
  server.close();
  process.exit(code);
}

async function atRest(quietMs = 600, limitMs = 15000, on = page, selector = '#magazine') {
  if (!(await waitAtRest(on, { quietMs, limitMs, selector }))) fail('the page never came to rest');
}

const canvasMatches = (snap) => differingPixels(page, snap);
const canvasPoint = (x, y) => pointOn(page, x, y);

// Once the title shows, a click at its middle, and the menu at rest.
async function pastTheTitle() {
  await firstFrame();
  await atRest();
  const title = await canvasPoint(320, 240);
  await page.mouse.move(title.x, title.y);
  await page.mouse.down();
  await page.mouse.up();
  await atRest();
}

// A script run by the page's headless host: its exit code and snapshots.
async function scriptInPage(script) {
  await page.goto(base + 'index.html?manual');
  return page.evaluate(async (text) => {
    const run = await document.getElementById('magazine').player.run({ script: text });
    const snaps = {};
    for (const [name, files] of Object.entries(run.snaps)) snaps[name] = { idx: Array.from(files.idx), pal: Array.from(files.pal) };
    return { exitCode: run.exitCode, snaps, console: run.console };
  }, script);
}

try {
  if (which === 'snapshots') {
    const script = fs.readFileSync(scriptFile, 'utf8');
    const expected = runNative(script);
    if (expected.exitCode !== 0) fail('the native run ended with ' + expected.exitCode + ': ' + expected.err);
    const result = await scriptInPage(script);
    if (result.exitCode !== 0) fail('the page\'s run ended with ' + result.exitCode);
    // The headless host's terminal colours become the text screen's colours.
    if (result.console.includes('\x1b')) fail('the text screen shows raw terminal sequences:\n' + JSON.stringify(result.console.slice(0, 300)));
    if (!result.console.trim()) fail('the scripted run left the text screen empty');
    const names = [...script.matchAll(/^snap (\S+)/gm)].map((m) => m[1]);
    for (const name of names) {
      const want = expected.snap(name);
      const got = result.snaps[name];
      if (!got) fail('the page wrote no snapshot ' + name);
      for (const part of ['idx', 'pal']) {
        const same = got[part].length === want[part].length && got[part].every((v, i) => v === want[part][i]);
        if (!same) fail('snapshot ' + name + ': the ' + part + ' bytes differ from the headless host\'s');
      }
      console.log('snapshot ' + name + ': identical');
    }
  } else if (which === 'damaged') {
    // A data file cut short inside its directory.
    const whole = fs.readFileSync(path.join(issue, 'dovrel4.dat'));
    const damagedFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'dovrel-web-')), 'dovrel4.dat');
    fs.writeFileSync(damagedFile, whole.subarray(0, Math.min(whole.length, 2000)));
    const expected = runNative('', damagedFile);
    const message = expected.out.split('\n').map((l) => l.trim()).filter((l) => l.length > 0).pop();
    if (!message) fail('the native program said nothing about the damaged file');
    await page.goto(base + 'index.html?manual');
    const result = await page.evaluate(async (bytes) => {
      const run = await document.getElementById('magazine').player.run({ data: new Uint8Array(bytes), module: null });
      return { exitCode: run.exitCode, console: run.console };
    }, Array.from(fs.readFileSync(damagedFile)));
    if (!result.console.includes(message)) fail('the text screen lacks the loader\'s message "' + message + '":\n' + result.console);
    if (result.exitCode !== expected.exitCode) fail('exit code ' + result.exitCode + ', the native program\'s ' + expected.exitCode);
    console.log('text screen: ' + message + ' (exit code ' + result.exitCode + ')');
  } else if (which === 'touch') {
    // Menu item 2 opens its section list; the pointer rests where the finger was.
    const expected = runNative('click left\nwait 400\nmove 300 180\nwait 20\nclick left\nwait 600\nsnap touched\n');
    await page.goto(base + 'index.html');
    await firstFrame();
    await atRest();
    const at = await canvasPoint(300, 180);
    await page.touchscreen.tap(at.x, at.y);
    await atRest();
    await page.touchscreen.tap(at.x, at.y);
    await atRest();
    const differing = await canvasMatches(expected.snap('touched'));
    if (process.env.DOVREL_WEB_SHOTS) await page.screenshot({ path: path.join(process.env.DOVREL_WEB_SHOTS, 'touch.png') });
    if (differing !== 0) fail(differing + ' pixels differ from the native program\'s section list');
    console.log('touch: menu item 2 open, every pixel as the native program shows it');
  } else if (which === 'credits') {
    const expected = runNative('key space\nwait 400\nkey esc\n');
    const credits = expected.out.split('\n').map((l) => l.trimEnd()).filter((l) => l.trim().length > 0).slice(-3);
    await page.goto(base + 'index.html');
    await firstFrame();
    await atRest();
    // Keys reach the magazine while its screen has the focus.
    await page.focus('#magazine canvas');
    await page.keyboard.press('Space');
    await atRest();
    await page.keyboard.press('Escape');
    const result = await page.evaluate(async () => { const run = await document.getElementById('magazine').result; return { exitCode: run.exitCode, console: run.console }; });
    for (const line of credits) {
      if (!result.console.includes(line.trim())) fail('the text screen lacks the credits\' line "' + line + '":\n' + result.console);
    }
    if (result.exitCode !== 0) fail('exit code ' + result.exitCode);
    if (!(await page.locator('#again').isVisible())) fail('no "Read again" button after the exit');
    console.log('credits shown; exit code 0; "Read again" offered');
  } else if (which === 'music') {
    const early = [];
    page.on('request', (request) => { if (/chiptune3|libopenmpt|module-worklet/.test(request.url())) early.push(request.url()); });
    await page.goto(base + 'index.html?sound=-m22050');
    await firstFrame();
    await atRest();
    if (early.length) fail('the player was fetched before the first click: ' + early.join(', '));
    const at = await canvasPoint(320, 240);
    await page.mouse.click(at.x, at.y);
    if ((await musicPast(page)) === null) fail('the music did not play after the first click');
    const sound = await page.evaluate(() => { const card = document.getElementById('magazine').player.sound; return { state: card.context.state, rate: card.context.sampleRate }; });
    if (sound.state !== 'running' || sound.rate !== 22050) fail('the sound card is ' + JSON.stringify(sound));
    console.log('music: playing at ' + sound.rate + ' Hz after the first click');

    // The run ends and a new one starts on the same page, with no gesture
    // between: the one sound card plays the new run's module from its start.
    const played = await musicPast(page, 1.5);
    if (played === null) fail('the music stopped before 1.5 s');
    await page.evaluate(() => { const player = document.getElementById('magazine').player; window.firstCard = player.sound.context; return player.stop(); });
    await page.evaluate(() => { document.getElementById('magazine').player.run({ issue: '', sound: '-m22050' }); });
    await firstFrame();
    const restarted = await page.evaluate(() => document.getElementById('magazine').player.sound.position());
    if (restarted >= played) fail('the new run\'s music did not start from its beginning: at ' + restarted + ' s, the last run\'s at ' + played + ' s');
    if ((await musicPast(page)) === null) fail('the music did not play in the new run');
    if (!(await page.evaluate(() => document.getElementById('magazine').player.sound.context === window.firstCard))) fail('the new run made another AudioContext');
    console.log('music: a new run on the page plays its module from the start, on the same sound card');

    // A module libopenmpt cannot read (a Scream Tracker signature on a file
    // too short to be one): the page's console says so, and the magazine
    // goes on without its music.
    const damaged = path.join(described, 'damaged-music');
    fs.mkdirSync(damaged);
    fs.copyFileSync(path.join(issue, 'dovrel4.dat'), path.join(damaged, 'dovrel4.dat'));
    const header = Buffer.alloc(64);
    header.write('SCRM', 44, 'latin1');
    fs.writeFileSync(path.join(damaged, 'dovrel4.s3m'), header);
    fs.writeFileSync(path.join(damaged, 'issue.json'), JSON.stringify({ title: 'Сквол #4', language: 'ru', data: 'dovrel4.dat', module: 'dovrel4.s3m' }));
    const warnings = [];
    page.on('console', (message) => { if (message.type() === 'warning') warnings.push(message.text()); });
    await page.goto(base + 'index.html?issue=damaged-music/');
    await firstFrame();
    await atRest();
    const middle = await canvasPoint(320, 240);
    await page.mouse.click(middle.x, middle.y);
    for (const start = Date.now(); !warnings.some((text) => text.startsWith('dovrel: no music:')) && Date.now() - start < 10000;) await page.waitForTimeout(100);
    if (!warnings.some((text) => text.startsWith('dovrel: no music:'))) fail('no word of the module the player cannot read; the console said: ' + JSON.stringify(warnings));
    await atRest();
    const before = await framesOf(page);
    await page.mouse.move(middle.x + 40, middle.y + 40);
    await atRest();
    if ((await framesOf(page)) <= before) fail('the magazine stopped with the unreadable module');
    console.log('music: a module the player cannot read is said in the console; the magazine goes on');
    const named = await page.evaluate(() => ({ title: document.title, lang: document.getElementById('magazine').lang }));
    if (named.title !== 'Сквол #4' || named.lang !== 'ru') fail('the title and language of issue.json are not the page\'s: ' + JSON.stringify(named));
    console.log('music: the page has the issue\'s title and language');

    // An issue whose description names no module: none is asked for.
    const silent = path.join(described, 'silent');
    fs.mkdirSync(silent);
    fs.copyFileSync(path.join(issue, 'dovrel4.dat'), path.join(silent, 'dovrel4.dat'));
    fs.writeFileSync(path.join(silent, 'issue.json'), JSON.stringify({ title: 'Тихий', language: 'ru', data: 'dovrel4.dat', module: null }));
    const asked = [];
    page.on('request', (request) => { if (/\.s3m$/.test(request.url())) asked.push(request.url()); });
    await page.goto(base + 'index.html?issue=silent/');
    await firstFrame();
    if (asked.length) fail('a module was asked for though issue.json names none: ' + asked.join(', '));
    console.log('music: no module asked for an issue without one');
  } else if (which === 'late-music') {
    if (!hasModule) fail('the issue has no module to hold back');
    const module = fs.readFileSync(path.join(issue, 'dovrel4.s3m'));
    const badSignature = Buffer.from(module);
    badSignature.write('SCRX', 44);
    // An issue whose module's first 4 KB come at once, the rest when the
    // test says: 'end' sends it, 'break' drops the connection.
    const releases = [];
    const heldBack = (name, bytes) => {
      const folder = path.join(described, name);
      fs.mkdirSync(folder);
      fs.copyFileSync(path.join(issue, 'dovrel4.dat'), path.join(folder, 'dovrel4.dat'));
      fs.writeFileSync(path.join(folder, 'issue.json'), JSON.stringify({ title: name, language: 'ru', data: 'dovrel4.dat', module: 'dovrel4.s3m' }));
      let release;
      const released = new Promise((resolve) => {
        release = resolve;
      });
      releases.push(release);
      routes.set(name + '/dovrel4.s3m', async (request, response) => {
        response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': bytes.length });
        response.write(bytes.subarray(0, 4096));
        if ((await released) === 'break') response.destroy();
        else response.end(bytes.subarray(4096));
      });
      return release;
    };
    const card = () => page.evaluate(async () => {
      const sound = document.getElementById('magazine').player.sound;
      return { module: !!sound.module, playing: (await sound.position()) > 0 };
    });

    const late = heldBack('late', module);
    await page.goto(base + 'index.html?issue=late/');
    await firstFrame();
    await atRest();
    const at = await canvasPoint(320, 240);
    await page.mouse.click(at.x, at.y);
    await page.waitForFunction(() => !!document.getElementById('magazine').player.sound.player, null, { timeout: 15000 });
    const waiting = await card();
    if (waiting.module || waiting.playing) fail('the sound card has music before the module\'s rest came: ' + JSON.stringify(waiting));
    late('end');
    if ((await musicPast(page)) === null) fail('the music did not play once the module\'s rest came');
    console.log('late-music: the title showed with the module held back; the music played once its rest came');

    const broken = heldBack('broken', module);
    await page.goto(base + 'index.html?issue=broken/');
    await firstFrame();
    broken('break');
    const said = await page.waitForFunction((address) => {
      const text = document.getElementById('status').textContent;
      return text.includes('broke off') && text.includes(address) ? text : null;
    }, base + 'broken/dovrel4.s3m', { timeout: 10000 }).then((handle) => handle.jsonValue()).catch(() => null);
    if (!said) fail('a module broken off after its head is not said in words: "' + (await page.locator('#status').textContent()) + '"');
    console.log('late-music: ' + said);

    // A module issue.json names but the server has not: said, and the
    // magazine goes on to its title without music.
    const missing = path.join(described, 'missing-music');
    fs.mkdirSync(missing);
    fs.copyFileSync(path.join(issue, 'dovrel4.dat'), path.join(missing, 'dovrel4.dat'));
    fs.writeFileSync(path.join(missing, 'issue.json'), JSON.stringify({ title: 'missing', language: 'ru', data: 'dovrel4.dat', module: 'dovrel4.s3m' }));
    await page.goto(base + 'index.html?issue=missing-music/');
    await firstFrame();
    const missingSaid = await page.waitForFunction((words) => {
      const text = document.getElementById('status').textContent;
      return words.every((word) => text.includes(word)) ? text : null;
    }, ['could not fetch ' + base + 'missing-music/dovrel4.s3m: 404', 'without its music'], { timeout: 10000 }).then((handle) => handle.jsonValue()).catch(() => null);
    if (!missingSaid) fail('a missing module is not said in words: "' + (await page.locator('#status').textContent()) + '"');
    console.log('late-music: ' + missingSaid);

    heldBack('badsig', badSignature);
    await page.goto(base + 'index.html?issue=badsig/');
    const result = await page.evaluate(async () => { const run = await document.getElementById('magazine').result; return { exitCode: run.exitCode, console: run.console }; });
    if (result.exitCode !== 0 || !result.console.includes('MIDAS Error: Invalid module file')) {
      fail('a bad signature, the rest not sent, did not end the start-up with its line: ' + JSON.stringify(result));
    }
    console.log('late-music: a bad signature ended the start-up with "MIDAS Error: Invalid module file", the rest not yet sent');
    for (const release of releases) release('end');
    if (pageErrors.length) fail('the console has ' + JSON.stringify(pageErrors));
  } else if (which === 'tap-turn') {
    // Menu item 4 opens a gallery; a tap on the next-page button turns to
    // page 2, as a mouse user's click does after the hand's approach.
    const expected = runNative('click left\nwait 400\nmove 320 270\nwait 20\nclick left\nwait 800\n' +
      'move 414 447\nwait 20\nmove 413 447\nwait 20\nclick left\nwait 1500\nsnap turned\n');
    await page.goto(base + 'index.html');
    await firstFrame();
    await atRest();
    for (const [x, y] of [[320, 270], [320, 270], [413, 447]]) {
      const at = await canvasPoint(x, y);
      await page.touchscreen.tap(at.x, at.y);
      await atRest(1000);
    }
    const differing = await canvasMatches(expected.snap('turned'));
    if (process.env.DOVREL_WEB_SHOTS) await page.screenshot({ path: path.join(process.env.DOVREL_WEB_SHOTS, 'tap-turn.png') });
    if (differing !== 0) fail(differing + ' pixels differ from the native program\'s page 2 of the gallery');
    console.log('tap-turn: the tap on the next-page button turned to page 2');
  } else if (which === 'embed') {
    // An autofocused search box at the top, both forms of the player far
    // below it, and a field after them.
    fs.writeFileSync(path.join(hostPages, 'embed.html'), `<!doctype html><html><body>
<input id="search" autofocus>
<div style="height: 1500px"></div>
<iframe id="frame" src="/index.html?embed" width="640" height="480"></iframe>
<div style="height: 200px"></div>
<dovrel-magazine id="one" issue="/" style="width: 640px"></dovrel-magazine>
<dovrel-magazine id="two" issue="/" style="width: 640px"></dovrel-magazine>
<input id="after">
<script type="module" src="/dovrel-magazine.js"></script>
</body></html>`);
    await page.goto(base + 'host/embed.html');
    const frame = page.frameLocator('#frame');
    const inner = await (await page.waitForSelector('#frame')).contentFrame();
    await inner.waitForFunction(() => document.querySelector('#magazine') && document.querySelector('#magazine').player);
    await Promise.all([firstFrame(inner), firstFrame(page, '#one'), firstFrame(page, '#two')]);
    await Promise.all([atRest(600, 15000, inner), atRest(600, 15000, page, '#one'), atRest(600, 15000, page, '#two')]);
    const state = await page.evaluate(() => ({ focus: document.activeElement.id, scroll: scrollY }));
    if (state.focus !== 'search' || state.scroll !== 0) fail('loading moved the focus or the scroll: ' + JSON.stringify(state));
    const bare = await inner.evaluate(() => ({ header: getComputedStyle(document.querySelector('header')).display, text: document.body.scrollHeight <= innerHeight }));
    if (bare.header !== 'none' || !bare.text) fail('the embedded page is not the screen alone: ' + JSON.stringify(bare));
    console.log('embed: both forms loaded; the search box kept the focus, the page its scroll');

    // Tab leaves each screen: from the frame's into the page, from the
    // element's to the next field.
    const focusedIn = (on) => on.evaluate(() => (document.activeElement ? document.activeElement.tagName + '.' + document.activeElement.className : ''));
    const cases = [
      { name: 'the frame', focus: () => frame.locator('canvas').focus(), left: async () => !(await focusedIn(inner)).startsWith('CANVAS') },
      { name: 'the element', focus: () => page.locator('#two canvas').focus(), left: async () => (await page.evaluate(() => document.activeElement.id)) === 'after' },
    ];
    for (const each of cases) {
      await each.focus();
      await page.keyboard.press('Tab');
      if (!(await each.left())) fail('Tab stayed in ' + each.name + '\'s screen');
      console.log('embed: Tab left ' + each.name + '\'s screen');
    }

    // Two players: the click and the key go to the one clicked alone.
    const pixels = (selector) => page.evaluate((which) => {
      const canvas = document.querySelector(which + ' canvas');
      return Array.from(canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data.filter((v, i) => i % 97 === 0)).join(',');
    }, selector);
    const twoBefore = await pixels('#two');
    const oneFrames = await framesOf(page, '#one');
    await page.locator('#one canvas').click();
    await atRest(600, 15000, page, '#one');
    await page.keyboard.press('Escape');
    await atRest(600, 15000, page, '#one');
    if ((await framesOf(page, '#one')) === oneFrames) fail('the clicked player showed nothing new');
    if ((await pixels('#two')) !== twoBefore) fail('the other player changed with the first one\'s input');
    console.log('embed: two players on one page, each with its own input');
  } else if (which === 'progress') {
    const network = await context.newCDPSession(page);
    await network.send('Network.enable');
    await network.send('Network.emulateNetworkConditions', { offline: false, latency: 150, downloadThroughput: 200 * 1024, uploadThroughput: 200 * 1024 });
    await page.goto(base + 'index.html');
    const seen = new Set();
    const partial = /the program (\d+) KB of (\d+) KB.*the issue (\d+) KB/;
    let counting = null;
    for (let i = 0; i < 400 && !counting; ++i) {
      const text = await page.locator('#magazine .dovrel-text').textContent();
      seen.add(text.trim());
      const found = text.match(partial);
      if (found && Number(found[1]) < Number(found[2])) counting = found[0];
      else await page.waitForTimeout(50);
    }
    if (!counting) fail('no progress line counting the program\'s and the issue\'s bytes; the text screen showed:\n' + [...seen].join('\n'));
    // The program's bytes that move are its gzip file's.
    const packedKb = Math.round(fs.statSync(path.join(viewer, 'dovrel-program.wasm.gz')).size / 1024);
    if (Number(counting.match(partial)[2]) !== packedKb) fail('the progress line counts the program as ' + counting.match(partial)[2] + ' KB, not its gzip file\'s ' + packedKb + ' KB');
    await firstFrame();
    console.log('progress: "' + counting + '…" before the title');
  } else if (which === 'gzip') {
    // Each server in its own folder: the page, the issue, and its own answer
    // for the program's gzip file; every request for the program counted.
    const packed = fs.readFileSync(path.join(viewer, 'dovrel-program.wasm.gz'));
    const plainWasm = fs.readFileSync(path.join(viewer, 'dovrel-program.wasm'));
    const table = [
      { name: 'sent as it is', packed: (response) => response.writeHead(200, { 'Content-Type': 'application/gzip' }).end(packed), fetched: ['gz'] },
      // Apache's AddEncoding x-gzip .gz: the browser unpacks it already.
      { name: 'marked Content-Encoding: x-gzip', packed: (response) => response.writeHead(200, { 'Content-Type': 'application/wasm', 'Content-Encoding': 'x-gzip' }).end(packed), fetched: ['gz'] },
      { name: 'missing (an older export)', packed: (response) => response.writeHead(404).end(), fetched: ['gz', 'wasm'] },
      {
        name: 'broken off', fetched: ['gz', 'wasm'], packed: (response) => {
          response.writeHead(200, { 'Content-Type': 'application/gzip', 'Content-Length': packed.length });
          response.write(packed.subarray(0, packed.length >> 1), () => response.destroy());
        },
      },
    ];
    const title = runNative('snap title\n').snap('title');
    const listed = fs.readFileSync(path.join(viewer, 'viewer-files.txt'), 'utf8').split('\n').filter((name) => name && !name.includes('/'));
    for (const [number, each] of table.entries()) {
      const folder = 'gzip-' + number;
      fs.mkdirSync(path.join(described, folder));
      for (const name of listed) fs.copyFileSync(path.join(viewer, name), path.join(described, folder, name));
      for (const name of ['dovrel4.dat', 'dovrel4.s3m']) {
        if (fs.existsSync(path.join(issue, name))) fs.copyFileSync(path.join(issue, name), path.join(described, folder, name));
      }
      fs.copyFileSync(path.join(described, 'issue.json'), path.join(described, folder, 'issue.json'));
      const fetched = [];
      routes.set(folder + '/dovrel-program.wasm.gz', (request, response) => {
        fetched.push('gz');
        each.packed(response);
      });
      routes.set(folder + '/dovrel-program.wasm', (request, response) => {
        fetched.push('wasm');
        response.writeHead(200, { 'Content-Type': 'application/wasm' }).end(plainWasm);
      });
      pageErrors.length = 0;
      await page.goto(base + folder + '/index.html');
      await firstFrame();
      await atRest();
      const differing = await canvasMatches(title);
      if (differing !== 0) fail(each.name + ': ' + differing + ' pixels of the title differ from the native program\'s');
      if (fetched.join() !== each.fetched.join()) fail(each.name + ': the page fetched ' + JSON.stringify(fetched) + ', not ' + JSON.stringify(each.fetched));
      if (pageErrors.length) fail(each.name + ': the console has ' + JSON.stringify(pageErrors));
      console.log('gzip file ' + each.name + ': the title as the native program shows it, from ' + fetched.join(' then '));
    }
  } else if (which === 'failures') {
    const closed = await serve([described]);
    const refusedPort = closed.address().port;
    closed.close();
    const crossOrigin = 'http://localhost:' + server.address().port + '/';
    const table = [
      { name: 'a cross-origin issue', address: 'index.html?issue=' + encodeURIComponent(crossOrigin), words: ['did not let this page read ' + crossOrigin, 'Access-Control-Allow-Origin'] },
      { name: 'a missing issue', address: 'index.html?issue=nowhere/', words: ['could not fetch ' + base + 'nowhere/dovrel4.dat: 404'] },
      { name: 'a missing script', address: 'index.html?script=missing.script', words: ['could not fetch ' + base + 'missing.script: 404'] },
      { name: 'a refused port', address: 'index.html?script=' + encodeURIComponent('http://127.0.0.1:' + refusedPort + '/a.script'), words: ['no answer from the server', 'a.script'] },
      { name: 'a javascript: issue', address: 'index.html?issue=' + encodeURIComponent('javascript:alert(1)'), words: ['javascript: address', 'http or https'] },
      { name: 'the page opened as a file', address: 'file://' + path.join(viewer, 'index.html'), words: ['opened as a file', 'python3 -m http.server'] },
    ];
    for (const each of table) {
      pageErrors.length = 0;
      await page.goto(each.address.startsWith('file:') ? each.address : base + each.address);
      const said = await page.waitForFunction((words) => {
        const text = document.querySelector('.dovrel-text').textContent;
        return words.every((word) => text.includes(word)) ? text : null;
      }, each.words, { timeout: 10000 }).then((handle) => handle.jsonValue()).catch(() => null);
      if (!said) fail(each.name + ': the text screen does not say ' + JSON.stringify(each.words) + ':\n' + (await page.locator('.dovrel-text').textContent()));
      if (pageErrors.length && !each.address.startsWith('file:')) fail(each.name + ': the console has ' + JSON.stringify(pageErrors));
      console.log(each.name + ': ' + said.trim().split('\n')[0]);
    }
  } else if (which === 'phone') {
    const table = [
      { name: 'upright', viewport: { width: 390, height: 844 } },
      { name: 'on its side', viewport: { width: 844, height: 390 } },
    ];
    for (const each of table) {
      const phone = await browser.newContext({ viewport: each.viewport, isMobile: true, hasTouch: true, deviceScaleFactor: 3 });
      const tab = await phone.newPage();
      await tab.goto(base + 'index.html');
      await tab.waitForFunction(() => document.querySelector('.dovrel-text').textContent.length > 0);
      const inView = (selector) => tab.evaluate((which) => {
        const box = document.querySelector(which).getBoundingClientRect();
        return { scroll: document.documentElement.scrollWidth - innerWidth, left: box.left, right: box.right - innerWidth, bottom: box.bottom - innerHeight };
      }, selector);
      const text = await inView('.dovrel-text');
      if (text.scroll > 0 || text.left < 0 || text.right > 0) fail(each.name + ': the text screen does not fit: ' + JSON.stringify(text));
      await firstFrame(tab);
      const screen = await inView('#magazine canvas');
      if (screen.scroll > 0 || screen.left < 0 || screen.right > 0.5 || screen.bottom > 0.5) fail(each.name + ': the screen is not all in view: ' + JSON.stringify(screen));
      console.log('phone ' + each.name + ': no horizontal scroll, the whole screen in view');
      await phone.close();
    }
  } else if (which === 'reopen') {
    await page.goto(base + 'index.html');
    await firstFrame();
    await page.evaluate(() => { window.firstRun = document.getElementById('magazine').player.current; });
    await page.setInputFiles('#open-files', path.join(issue, 'dovrel4.dat'));
    await page.waitForFunction(() => { const run = document.getElementById('magazine').player.current; return run && run !== window.firstRun && run.presented > 0; },
      null, { timeout: 20000 });
    await atRest();
    await page.focus('#magazine canvas');
    await page.keyboard.press('Space');
    await atRest();
    await page.keyboard.press('Escape');
    const exitCode = await page.evaluate(() => Promise.race([document.getElementById('magazine').player.current.ended,
      new Promise((resolve) => setTimeout(() => resolve('still running'), 10000))]));
    if (exitCode !== 0) fail('the second issue did not take the keys: ' + exitCode);
    console.log('reopen: the second issue took Space and Escape, and ended with 0');
  } else if (which === 'release') {
    await page.goto(base + 'index.html');
    await firstFrame();
    await atRest();
    // The run's program (the emscripten Module) and its WebAssembly memory,
    // held weakly, as the reader leaves.
    const holdCurrent = async (name) => {
      const held = await page.evaluate((key) => {
        const program = document.getElementById('magazine').player.current.program;
        const memory = program && Object.values(program.asm || {}).find((each) => each instanceof WebAssembly.Memory);
        if (!memory) return false;
        window[key] = { program: new WeakRef(program), memory: new WeakRef(memory), heap: new WeakRef(memory.buffer) };
        return true;
      }, name);
      if (!held) fail('the running player shows no program with a WebAssembly memory (player.current.program.asm)');
    };
    await holdCurrent('firstRun');
    await page.evaluate(() => document.getElementById('magazine').player.stop());
    await page.click('#again');
    await firstFrame();
    await holdCurrent('secondRun');
    const session = await context.newCDPSession(page);
    const reachable = (key) => page.evaluate((held) => Object.entries(window[held]).filter(([, ref]) => ref.deref()).map(([name]) => name), key);
    let left = [];
    for (let attempt = 0; attempt < 5; ++attempt) {
      await session.send('HeapProfiler.collectGarbage');
      left = await reachable('firstRun');
      if (!left.length) break;
    }
    if (left.length) fail('after the first run ended and a GC, its ' + left.join(', ') + ' are still reachable');
    const running = await reachable('secondRun');
    if (running.length !== 3) fail('the running program\'s instance was collected (the check sees nothing): ' + running.join(', '));
    console.log('release: the ended run\'s program and memory collected; the running one\'s held');
  } else if (which === 'click') {
    const toItem = (y) => 'click left\nwait 400\nmove 311 ' + y + '\nwait 20\n';
    const cases = [
      { name: 'articles, released at once', y: 179, holdMs: 0, script: toItem(179) + 'click left\nwait 800\nsnap s\n' },
      { name: 'articles, released after 60 ms', y: 179, holdMs: 60, script: toItem(179) + 'click left\nwait 800\nsnap s\n' },
      { name: 'reviews, released at once', y: 220, holdMs: 0, script: toItem(220) + 'click left\nwait 800\nsnap s\n' },
      { name: 'reviews, released after 60 ms', y: 220, holdMs: 60, script: toItem(220) + 'click left\nwait 800\nsnap s\n' },
      { name: 'articles, held into the list', y: 179, holdMs: 1500, script: toItem(179) + 'down left\nwait 1500\nup left\nwait 800\nsnap s\n' },
      {
        name: 'a right click in an article', y: 179, holdMs: 0, back: true,
        script: toItem(179) + 'click left\nwait 800\nmove 100 155\nwait 20\nclick left\nwait 800\nclick right\nwait 800\nsnap s\n',
      },
    ];
    for (const c of cases) {
      const expected = runNative(c.script);
      if (expected.exitCode !== 0) fail(c.name + ': the native run ended with ' + expected.exitCode + ': ' + expected.err);
      await page.goto(base + 'index.html');
      await pastTheTitle();
      const item = await canvasPoint(311, c.y);
      await page.mouse.move(item.x, item.y);
      await page.waitForTimeout(100);
      await page.mouse.down();
      if (c.holdMs > 0) await page.waitForTimeout(c.holdMs);
      await page.mouse.up();
      await atRest();
      if (c.back) {
        const row = await canvasPoint(100, 155);
        await page.mouse.move(row.x, row.y);
        await page.waitForTimeout(100);
        await page.mouse.down();
        await page.mouse.up();
        await atRest();
        await page.mouse.down({ button: 'right' });
        await page.mouse.up({ button: 'right' });
        await atRest();
      }
      const differing = await canvasMatches(expected.snap('s'));
      if (process.env.DOVREL_WEB_SHOTS) await page.screenshot({ path: path.join(process.env.DOVREL_WEB_SHOTS, 'click-' + cases.indexOf(c) + '.png') });
      if (differing !== 0) fail(c.name + ': ' + differing + ' pixels differ from the native program\'s screen');
      console.log(c.name + ': every pixel as the native program shows it');
    }
  } else if (which === 'fade') {
    // The list at full brightness, at a spot the moving cursor never covers:
    // until the page shows it so, the fade-in has not ended.
    const spot = { x: 575, y: 430 };
    const shown = runNative('click left\nwait 400\nmove 311 179\nwait 20\nclick left\nwait 800\nsnap s\n').snap('s');
    const final = snapRgb(shown, spot.x, spot.y);
    const spotNow = () => page.evaluate(({ x, y }) => Array.from(document.getElementById('screen').getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3)), spot);
    // The fade-in lasts about six display frames. A machine busy enough to
    // hold the hand's moves back for all of them shows nothing either way,
    // so such a run is tried again, up to three times.
    for (let attempt = 1; ; ++attempt) {
      await page.goto(base + 'index.html?manual');
      await page.evaluate(() => { window.liveRun = document.getElementById('magazine').player.run({ trace: true }); });
      await pastTheTitle();
      const item = await canvasPoint(311, 179);
      await page.mouse.move(item.x, item.y);
      await page.waitForTimeout(100);
      await page.mouse.down();
      await page.mouse.up();
      // The hand goes on moving across the menu's fade-out and the list's
      // fade-in, however long a busy machine makes them take: a few moves
      // at a time, the screen looked at between them.
      const deadline = Date.now() + 20000;
      for (let i = 0; ; ++i) {
        const at = await canvasPoint(100 + (i % 20) * 10, 300 + (i % 2) * 10);
        await page.mouse.move(at.x, at.y, { steps: 4 });
        if (i >= 20 && (await spotNow()).every((v, c) => v === final[c])) break;
        if (Date.now() > deadline) fail('the contents list never reached full brightness');
      }
      await atRest();
      await page.keyboard.press('Escape');
      await atRest();
      await page.keyboard.press('Escape');
      const run = await page.evaluate(async () => { const r = await window.liveRun; return { exitCode: r.exitCode, trace: r.trace }; });
      if (run.exitCode !== 0) fail('the run ended with ' + run.exitCode);
      const timed = run.trace.split('\n');
      const events = timed.map((l) => l.replace(/^\d+ /, ''));
      const list = events.findIndex((e) => e.startsWith('note contents entry 2'));
      if (list < 0) fail('the contents list never opened');
      // The list's fade-in: the palette loads after its note, each a few events
      // (a retrace, a delay, what the handler does) after the one before.
      const loads = [];
      for (let i = list; i < events.length; ++i) {
        if (!events[i].startsWith('dac ')) continue;
        if (loads.length > 0 && i - loads[loads.length - 1] > 12) break;
        loads.push(i);
      }
      if (loads.length < 3) fail('no fade-in after the list\'s note');
      const moved = events.slice(loads[0], loads[loads.length - 1]).some((e) => e.startsWith('mouse event'));
      const last = loads[loads.length - 1];
      if (moved) break;
      const seen = timed.slice(list, last + 3).join('\n');
      if (attempt === 3) fail('no mouse event between the fade-in\'s palette loads, in three runs; the last:\n' + seen);
      console.log(`fade: run ${attempt} had no mouse event between the fade-in's palette loads; again`);
    }
    console.log('fade: the cursor\'s handler ran during the list\'s fade-in');
  } else if (which === 'replay') {
    await page.goto(base + 'index.html?manual');
    // With a trace as well: it does not change what is recorded.
    await page.evaluate(() => { window.liveRun = document.getElementById('magazine').player.run({ record: true, trace: true }); });
    await firstFrame();
    await atRest();
    const to = async (x, y) => { const at = await canvasPoint(x, y); await page.mouse.move(at.x, at.y, { steps: 4 }); };
    const click = async () => { await page.mouse.down(); await page.mouse.up(); };
    await to(320, 240);
    await click();
    await atRest();
    await to(300, 270);  // menu item 4: the gallery
    await click();
    await to(250, 200);  // through the menu's fade-out
    await atRest();
    await to(410, 450);  // the next page, and away during the turn
    await click();
    await to(300, 200);
    await atRest();
    const rests = [];
    const keyAtRest = async (key) => {
      rests.push(await page.evaluate(() => Array.from(document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data)));
      await page.keyboard.press(key);
      await atRest();
    };
    await keyAtRest('Escape');  // out of the gallery, the menu fades in
    await to(311, 179);  // a highlight on menu item 2
    await atRest();
    await keyAtRest('Escape');  // out of the magazine
    const live = await page.evaluate(async () => { const run = await window.liveRun; return { exitCode: run.exitCode, recording: run.recording, trace: run.trace }; });
    if (live.exitCode !== 0) fail('the live run ended with ' + live.exitCode);
    if (!live.trace || !/^\d+ note viewer gallery 12 /m.test(live.trace) || !/^\d+ mouse event /m.test(live.trace)) {
      fail('the page\'s trace lacks the gallery\'s note or a mouse event:\n' + (live.trace || '').slice(0, 400));
    }
    if (!live.recording || !live.recording.startsWith('# dovrel replay')) fail('no recording: ' + live.recording);
    // A snap before each key: the call it came at.
    const keyCalls = [...live.recording.matchAll(/^at (\d+) key esc$/gm)].map((m) => m[1]);
    if (keyCalls.length < 2) fail('the recording lacks the keys:\n' + live.recording);
    let replay = '';
    let k = 0;
    for (const line of live.recording.split('\n')) {
      if (k < 2 && line === 'at ' + keyCalls[k] + ' key esc') { replay += 'at ' + keyCalls[k] + ' snap rest' + k + '\n'; ++k; }
      replay += line + '\n';
    }
    const replayed = await scriptInPage(replay);
    if (replayed.exitCode !== 0) fail('the replay ended with ' + replayed.exitCode);
    for (let r = 0; r < 2; ++r) {
      const snap = replayed.snaps['rest' + r];
      if (!snap) fail('the replay took no snap rest' + r);
      const differing = differingFrom(rests[r], snap);
      if (differing !== 0) fail('rest ' + r + ': ' + differing + ' pixels differ between the live session and its replay');
      console.log('rest ' + r + ': the replay shows every pixel of the live session');
    }
  } else {
    fail('no such case: ' + which);
  }
} catch (error) {
  console.error(error);
  await finish(1);
}
await finish(0);
