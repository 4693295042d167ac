// The page in a real browser (Debian's chromium through playwright-core),
// against the native program on the headless host:
//   snapshots  the same script gives byte-identical snapshots (indices and DAC)
//   damaged    a damaged data file shows the loader's own message in the text screen
//   touch      taps on a high-density screen open a menu item, the screen then
//              as the native program shows it
//   credits    keys take the reader out, and the credits fill the text screen
//   music      the first click starts the module, at the rate -m asks for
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
import { fileURLToPath } from 'node:url';

const SKIP = 77;
const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const which = args[0];
const option = (name) => { const at = args.indexOf('--' + name); return at < 0 ? undefined : args[at + 1]; };
const absolute = (name) => (option(name) ? path.resolve(option(name)) : undefined);
const viewer = absolute('viewer');
const issue = absolute('issue');
const native = absolute('native');
const scriptFile = absolute('script');

function skip(reason) { console.error('skipped: ' + reason); process.exit(SKIP); }
function fail(reason) { console.error('FAILED: ' + reason); process.exit(1); }

const chromiumPath = process.env.DOVREL_CHROMIUM || '/usr/bin/chromium';
if (!fs.existsSync(chromiumPath)) skip('no chromium at ' + chromiumPath + ' (DOVREL_SETUP_EXTRAS=1 scripts/setup installs it)');
if (!fs.existsSync(path.join(viewer, 'dovrel-program.wasm'))) {
  skip('the browser build is missing in ' + viewer + ' (emscripten: cmake --preset web && cmake --build --preset web)');
}
let chromium;
try {
  ({ chromium } = await import(path.join(here, '../../web/node_modules/playwright-core/index.mjs')));
} catch (e) {
  skip('playwright-core is not installed (scripts/setup runs npm ci in web/)');
}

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
function serve(roots) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    for (const root of roots) {
      const file = path.join(root, name);
      if (file.startsWith(root) && fs.existsSync(file) && fs.statSync(file).isFile()) {
        response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
        response.end(fs.readFileSync(file));
        return;
      }
    }
    response.writeHead(404);
    response.end();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const server = await serve([path.resolve(viewer), path.resolve(issue)]);
const base = 'http://127.0.0.1:' + server.address().port + '/';
const browser = await chromium.launch({ executablePath: chromiumPath, args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'] });
// The touch case also runs on a high-density screen (1.5 device pixels a CSS
// pixel), where a magazine pixel covers a fractional number of CSS pixels.
const context = await browser.newContext({
  viewport: { width: 1280, height: 800 },
  hasTouch: which === 'touch',
  deviceScaleFactor: which === 'touch' ? 1.5 : 1,
});
const page = await context.newPage();
page.on('pageerror', (error) => console.error('page error: ' + error.message));

async function finish(code) {
  await browser.close();
  server.close();
  process.exit(code);
}

// Waits until the page has shown no new frame for `quietMs`.
async function atRest(quietMs = 600, limitMs = 15000) {
  const start = Date.now();
  let last = -1;
  let since = Date.now();
  while (Date.now() - start < limitMs) {
    const now = await page.evaluate(() => (window.dovrel && window.dovrel.page() ? window.dovrel.page().presented || 0 : -2));
    if (now !== last) { last = now; since = Date.now(); }
    else if (Date.now() - since >= quietMs) return;
    await page.waitForTimeout(100);
  }
  fail('the page never came to rest');
}

// The canvas's pixels against a native snapshot through the DAC's rule.
async function canvasMatches(snap) {
  const rgba = await page.evaluate(() => Array.from(document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data));
  const level = (v) => Math.floor(((v & 63) * 255 + 31) / 63);
  let differing = 0;
  for (let i = 0; i < 640 * 480; ++i) {
    const index = snap.idx[i];
    for (let c = 0; c < 3; ++c) {
      if (rgba[i * 4 + c] !== level(snap.pal[index * 3 + c])) { ++differing; break; }
    }
  }
  return differing;
}

async function canvasPoint(x, y) {
  const box = await page.locator('#screen').boundingBox();
  return { x: box.x + (x + 0.5) * box.width / 640, y: box.y + (y + 0.5) * box.height / 480 };
}

// Once the title shows, a click at its middle, and the menu at rest.
async function pastTheTitle() {
  await page.waitForFunction(() => window.dovrel && window.dovrel.page() && window.dovrel.page().presented > 0);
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
    const run = await window.dovrel.run({ script: text });
    const snaps = {};
    for (const [name, files] of Object.entries(run.snaps)) snaps[name] = { idx: Array.from(files.idx), pal: Array.from(files.pal) };
    return { exitCode: run.exitCode, snaps };
  }, script);
}

try {
  if (which === 'snapshots') {
    const script = fs.readFileSync(scriptFile, 'utf8');
    const expected = runNative(script);
    if (expected.exitCode !== 0) fail('the native run ended with ' + expected.exitCode + ': ' + expected.err);
    const result = await scriptInPage(script);
    if (result.exitCode !== 0) fail('the page\'s run ended with ' + result.exitCode);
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
      const run = await window.dovrel.run({ data: new Uint8Array(bytes), module: null });
      return { exitCode: run.exitCode, console: run.console };
    }, Array.from(fs.readFileSync(damagedFile)));
    if (!result.console.includes(message)) fail('the text screen lacks the loader\'s message "' + message + '":\n' + result.console);
    if (result.exitCode !== expected.exitCode) fail('exit code ' + result.exitCode + ', the native program\'s ' + expected.exitCode);
    console.log('text screen: ' + message + ' (exit code ' + result.exitCode + ')');
  } else if (which === 'touch') {
    // Menu item 2 opens its section list; the pointer rests where the finger was.
    const expected = runNative('click left\nwait 400\nmove 300 180\nwait 20\nclick left\nwait 600\nsnap touched\n');
    await page.goto(base + 'index.html');
    await page.waitForFunction(() => window.dovrel && window.dovrel.page() && window.dovrel.page().presented > 0);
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
    await page.waitForFunction(() => window.dovrel && window.dovrel.page() && window.dovrel.page().presented > 0);
    await atRest();
    await page.keyboard.press('Space');
    await atRest();
    await page.keyboard.press('Escape');
    const result = await page.evaluate(async () => { const run = await window.dovrel.result; return { exitCode: run.exitCode, console: run.console }; });
    for (const line of credits) {
      if (!result.console.includes(line.trim())) fail('the text screen lacks the credits\' line "' + line + '":\n' + result.console);
    }
    if (result.exitCode !== 0) fail('exit code ' + result.exitCode);
    if (!(await page.locator('#again').isVisible())) fail('no "Read again" button after the exit');
    console.log('credits shown; exit code 0; "Read again" offered');
  } else if (which === 'music') {
    await page.goto(base + 'index.html?sound=-m22050');
    await page.waitForFunction(() => window.dovrel && window.dovrel.page() && window.dovrel.page().presented > 0);
    const at = await canvasPoint(320, 240);
    await page.mouse.click(at.x, at.y);
    await page.waitForFunction(() => { const player = window.dovrel.page().sound.player; return player && player.currentTime > 0.5; },
      null, { timeout: 15000 });
    const sound = await page.evaluate(() => { const card = window.dovrel.page().sound; return { state: card.context.state, rate: card.context.sampleRate }; });
    if (sound.state !== 'running' || sound.rate !== 22050) fail('the sound card is ' + JSON.stringify(sound));
    console.log('music: playing at ' + sound.rate + ' Hz after the first click');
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
    await page.goto(base + 'index.html?manual');
    await page.evaluate(() => { window.liveRun = window.dovrel.run({ trace: true }); });
    await pastTheTitle();
    const item = await canvasPoint(311, 179);
    await page.mouse.move(item.x, item.y);
    await page.waitForTimeout(100);
    await page.mouse.down();
    await page.mouse.up();
    // The hand goes on moving, slowly, across the menu's fade-out and the list's fade-in.
    for (let i = 0; i < 60; ++i) {
      const at = await canvasPoint(100 + (i % 20) * 10, 300 + (i % 2) * 10);
      await page.mouse.move(at.x, at.y);
      await page.waitForTimeout(15);
    }
    await atRest();
    await page.keyboard.press('Escape');
    await atRest();
    await page.keyboard.press('Escape');
    const run = await page.evaluate(async () => { const r = await window.liveRun; return { exitCode: r.exitCode, trace: r.trace }; });
    if (run.exitCode !== 0) fail('the run ended with ' + run.exitCode);
    const events = run.trace.split('\n').map((l) => l.replace(/^\d+ /, ''));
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
    if (!moved) fail('no mouse event between the fade-in\'s palette loads:\n' + events.slice(list, last + 3).join('\n'));
    console.log('fade: the cursor\'s handler ran during the list\'s fade-in');
  } else if (which === 'replay') {
    await page.goto(base + 'index.html?manual');
    // With a trace as well: it does not change what is recorded.
    await page.evaluate(() => { window.liveRun = window.dovrel.run({ record: true, trace: true }); });
    await page.waitForFunction(() => window.dovrel.page() && window.dovrel.page().presented > 0);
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
    const level = (v) => Math.floor(((v & 63) * 255 + 31) / 63);
    for (let r = 0; r < 2; ++r) {
      const snap = replayed.snaps['rest' + r];
      if (!snap) fail('the replay took no snap rest' + r);
      let differing = 0;
      for (let i = 0; i < 640 * 480; ++i) {
        for (let c = 0; c < 3; ++c) {
          if (rests[r][i * 4 + c] !== level(snap.pal[snap.idx[i] * 3 + c])) { ++differing; break; }
        }
      }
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
