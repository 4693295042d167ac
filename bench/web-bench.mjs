// The page's figures in headless chromium (not a test: nothing is asserted):
//   - from a plain static server at 200 KB/s and 150 ms latency, and the same
//     with the server's gzip (which leaves the program's .gz file as it is, as
//     real servers leave compressed types): when the start-up lines show, when the title's
//     last fade-in frame comes, what moved before it (and when each larger
//     file began and ended, the module's after the title), and whether any
//     of the player moved before the first click;
//   - the time from navigation to the title without throttling;
//   - the program's transfer size, compressed (gzip -9 and brotli), apart
//     from the issue and the music player;
//   - the renderer's main thread and its audio threads while the menu waits
//     with music (thread CPU times from /proc), and the main thread's share
//     from the DevTools protocol;
//   - the renderer's memory over 60 runs one after another on one page, with
//     a GC forced after each and without;
//   - the explode decoder's speed in WebAssembly beside the native build;
//   - the single file (export --single-file): its size, and the time from
//     opening it from file:// to the title's last fade-in frame.
// Goals: start-up lines < 0.5 s and title < 5 s throttled (< 3 s with gzip),
// no player before the click, idle < 3 % of a core, memory flat after 10 runs.
//
// node bench/web-bench.mjs [--viewer build/web/viewer] [--issue build/release/issue]
//     [--speed-web build/web/bench/explode-speed] [--speed-native build/release/bench/explode-speed/explode-speed]
//     [--tool build/release/tools/dovrel-tool] [--only load|idle|memory|speed|single[,...]]
// --only runs just the sections named (load: the throttled start, the
// title's time and the program's size).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const args = process.argv.slice(2);
const option = (name, fallback) => { const at = args.indexOf('--' + name); return path.resolve(root, at < 0 ? fallback : args[at + 1]); };
const viewer = option('viewer', 'build/web/viewer');
const issue = option('issue', 'build/release/issue');
const speedWeb = option('speed-web', 'build/web/bench/explode-speed');
const speedNative = option('speed-native', 'build/release/bench/explode-speed/explode-speed');
const tool = option('tool', 'build/release/tools/dovrel-tool');
const only = args.includes('--only') ? args[args.indexOf('--only') + 1].split(',') : null;
const want = (section) => !only || only.includes(section);
const { chromium } = await import(path.join(root, 'web/node_modules/playwright-core/index.mjs'));
const { musicPast } = await import(path.join(root, 'tests/web/page-driver.mjs'));

// The issue's description, as the export writes it beside the data file.
const described = fs.mkdtempSync(path.join(os.tmpdir(), 'dovrel-bench-'));
fs.writeFileSync(path.join(described, 'issue.json'), JSON.stringify({ title: 'Сквол #4', language: 'ru', data: 'dovrel4.dat',
  module: fs.existsSync(path.join(issue, 'dovrel4.s3m')) ? 'dovrel4.s3m' : null }));

// A plain static server; on /gz/ the same files with its gzip, which (as
// real servers' does) leaves files that are compressed already as they are.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm', '.json': 'application/json',
  '.gz': 'application/gzip', '.png': 'image/png' };
const compressed = new Set(['application/gzip', 'image/png']);
const gzipped = new Map();
const server = http.createServer((request, response) => {
  let name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
  const gzip = name.startsWith('gz/');
  if (gzip) name = name.slice(3) || 'index.html';
  if (name === 'speed.html') {
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end('<!doctype html><script src="explode-speed.js"></script>');
    return;
  }
  for (const dir of [viewer, described, issue, speedWeb]) {
    const file = path.join(dir, name);
    if (fs.existsSync(file) && fs.statSync(file).isFile()) {
      let bytes = fs.readFileSync(file);
      const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' };
      if (gzip && !compressed.has(headers['Content-Type'])) {
        if (!gzipped.has(file)) gzipped.set(file, zlib.gzipSync(bytes, { level: 6 }));
        bytes = gzipped.get(file);
        headers['Content-Encoding'] = 'gzip';
      }
      headers['Content-Length'] = bytes.length;
      response.writeHead(200, headers);
      response.end(bytes);
      return;
    }
  }
  response.writeHead(404);
  response.end();
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = 'http://127.0.0.1:' + server.address().port + '/';
const browser = await chromium.launch({ executablePath: process.env.DOVREL_CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox'] });

async function quiet(page, ms) {
  let last = -1;
  let since = Date.now();
  for (;;) {
    const now = await page.evaluate(() => { const run = document.getElementById('magazine').player.current; return run ? run.presented : -1; });
    if (now !== last) { last = now; since = Date.now(); } else if (now > 0 && Date.now() - since >= ms) return;
    await page.waitForTimeout(50);
  }
}

// 1. At 200 KB/s and 150 ms latency: plain, then with the server's gzip.
for (const [name, prefix] of want('load') ? [['plain', ''], ['gzip', 'gz/']] : []) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  const network = await context.newCDPSession(page);
  await network.send('Network.enable');
  await network.send('Network.emulateNetworkConditions', { offline: false, latency: 150, downloadThroughput: 200 * 1024, uploadThroughput: 200 * 1024 });
  await page.addInitScript(() => {
    // When the text screen first shows a line.
    new MutationObserver((changes, observer) => {
      const text = document.querySelector('.dovrel-text');
      if (text && text.textContent.trim()) { window.firstLineAt = performance.now(); observer.disconnect(); }
    }).observe(document, { childList: true, subtree: true, characterData: true });
  });
  await page.goto(base + prefix + 'index.html');
  await quiet(page, 1500);
  const times = await page.evaluate(() => ({ line: window.firstLineAt, title: document.getElementById('magazine').player.current.lastPresentAt }));
  // What moved up to the title, as the page's resource timing counts it.
  const moved = await page.evaluate(() => performance.getEntriesByType('resource').map((each) => ({
    url: each.name, bytes: each.transferSize, start: each.startTime, end: each.responseEnd })));
  const before = moved.filter((each) => each.end <= times.title);
  const playerBytes = moved.filter((each) => /chiptune3|libopenmpt|module-worklet/.test(each.url));
  const total = before.reduce((sum, each) => sum + each.bytes, 0) + (await page.evaluate(() => performance.getEntriesByType('navigation')[0].transferSize));
  console.log(`throttled, ${name}: start-up lines at ${times.line.toFixed(0)} ms, title faded in at ${times.title.toFixed(0)} ms; ` +
    `${(total / 1024).toFixed(0)} KB moved before it in ${before.length} requests; player files before the click: ${playerBytes.length}`);
  // The files over 4 KB: when each began and ended, and the module, which comes after the title.
  console.log('  ' + moved.filter((each) => each.bytes > 4096 || /\.s3m$/.test(each.url)).map((each) =>
    `${each.url.replace(/.*\//, '')} ${(each.bytes / 1024).toFixed(0)} KB ${each.start.toFixed(0)}–${each.end.toFixed(0)} ms`).join('; '));
  await context.close();
}

// 2. Navigation to the faded-in title, best of three fresh pages.
const titles = [];
for (let i = 0; i < (want('load') ? 3 : 0); ++i) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(base + 'index.html');
  await quiet(page, 1500);
  titles.push(await page.evaluate(() => document.getElementById('magazine').player.current.lastPresentAt));
  await context.close();
}
if (want('load')) console.log(`title faded in: ${Math.min(...titles).toFixed(0)} ms after navigation (runs: ${titles.map((t) => t.toFixed(0)).join(', ')} ms)`);

// 3. The program's transfer size.
const sizes = (files) => {
  const bytes = Buffer.concat(files.map((f) => fs.readFileSync(path.join(viewer, f))));
  const gzip = zlib.gzipSync(bytes, { level: 9 }).length;
  const brotli = zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  return `${(bytes.length / 1024).toFixed(0)} KB raw, ${(gzip / 1024).toFixed(0)} KB gzip, ${(brotli / 1024).toFixed(0)} KB brotli`;
};
if (want('load')) console.log('program (dovrel-program.wasm/.js, the page): ' +
  sizes(fs.readFileSync(path.join(viewer, 'viewer-files.txt'), 'utf8').split('\n').filter((f) => f && !f.startsWith('chiptune3/') && f !== 'module-worklet.js' && !f.endsWith('.gz'))));
if (want('load')) console.log('player (our worklet with chiptune3\'s libopenmpt): ' +
  sizes(['module-worklet.js', 'chiptune3/libopenmpt.worklet.js']));

// The renderer's threads' CPU times (user + system, in ticks) by name: only
// this bench's own browser's renderers, not those of other browsers on the
// machine.
const ticks = Number(spawnSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).stdout) || 100;
function ours(pid) {
  for (let at = pid, hops = 0; at > 1 && hops < 16; ++hops) {
    if (at === process.pid) return true;
    try { at = Number(fs.readFileSync(`/proc/${at}/status`, 'utf8').match(/PPid:\s+(\d+)/)[1]); } catch { return false; }
  }
  return false;
}
function rendererThreads() {
  const threads = new Map();
  for (const pid of fs.readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    let command;
    try { command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'); } catch { continue; }
    if (!command.includes('--type=renderer') || !ours(Number(pid))) continue;
    for (const tid of fs.readdirSync(`/proc/${pid}/task`)) {
      try {
        const stat = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        threads.set(`${pid}/${tid}`, { name: tid === pid ? 'main' : name, cpu: Number(fields[11]) + Number(fields[12]) });
      } catch { /* the thread ended */ }
    }
  }
  return threads;
}

// 4. CPU at the idle menu, with the music playing.
if (want('idle')) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(base + 'index.html');
  await quiet(page, 800);
  const box = await page.locator('#magazine canvas').boundingBox();
  await page.mouse.click(box.x + box.width * 0.9, box.y + box.height * 0.9);
  await quiet(page, 1500);
  await musicPast(page);
  const session = await context.newCDPSession(page);
  await session.send('Performance.enable');
  const metric = async () => Object.fromEntries((await session.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const before = await metric();
  const threadsBefore = rendererThreads();
  const seconds = 10;
  await page.waitForTimeout(seconds * 1000);
  const after = await metric();
  const threadsAfter = rendererThreads();
  const wall = after.Timestamp - before.Timestamp;
  const share = (name) => ((after[name] - before[name]) / wall * 100).toFixed(2);
  const byName = new Map();
  for (const [key, thread] of threadsAfter) {
    const used = thread.cpu - (threadsBefore.has(key) ? threadsBefore.get(key).cpu : 0);
    byName.set(thread.name, (byName.get(thread.name) || 0) + used);
  }
  const percent = (used) => (used / ticks / wall * 100);
  const main = percent(byName.get('main') || 0);
  const audio = [...byName].filter(([name]) => /audio|worklet/i.test(name)).reduce((sum, [, used]) => sum + percent(used), 0);
  const busiest = [...byName].sort((a, b) => b[1] - a[1]).slice(0, 4).map(([name, used]) => `${name} ${percent(used).toFixed(2)} %`).join(', ');
  console.log(`idle menu with music: main thread ${main.toFixed(2)} % + audio threads ${audio.toFixed(2)} % = ${(main + audio).toFixed(2)} % of one core ` +
    `over ${wall.toFixed(1)} s (DevTools: tasks ${share('TaskDuration')} %, script ${share('ScriptDuration')} %; busiest threads: ${busiest})`);
  await context.close();
}

// 5. Memory over runs. Each run is started anew on the same page (the issue
// fetched again), its music playing, then ended as the reader's leaving ends
// it; then the resident memory of this browser's renderers (from /proc),
// once with a forced GC after each run and once on a fresh page without.
// The page is one of its own that playwright does not drive: playwright turns
// on the DevTools Network domain in its pages, whose renderer side keeps
// every fetched body for the inspector, about 0.75 MB more a run, which no
// reader's browser does.
async function memoryFigures(runs = 60) {
  const cdp = await browser.newBrowserCDPSession();
  const rendererRssMb = async () => {
    let kb = 0;
    for (const each of (await cdp.send('SystemInfo.getProcessInfo')).processInfo.filter((p) => p.type === 'renderer')) {
      try { kb += Number(fs.readFileSync(`/proc/${each.id}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]); } catch { /* gone */ }
    }
    return kb / 1024;
  };
  // A page in a browser context of its own, spoken to through the browser's
  // session (Target.sendMessageToTarget): no domain of it is enabled.
  async function unwatchedPage() {
    const { browserContextId } = await cdp.send('Target.createBrowserContext', { disposeOnDetach: true });
    const { targetId } = await cdp.send('Target.createTarget', { url: 'about:blank', browserContextId, width: 1280, height: 800 });
    const { sessionId } = await cdp.send('Target.attachToTarget', { targetId, flatten: false });
    const waiting = new Map();
    let last = 0;
    const heard = (event) => {
      if (event.sessionId !== sessionId) return;
      const reply = JSON.parse(event.message);
      if (waiting.has(reply.id)) waiting.get(reply.id)(reply);
      waiting.delete(reply.id);
    };
    cdp.on('Target.receivedMessageFromTarget', heard);
    const send = (method, params = {}) => new Promise((resolve, reject) => {
      const id = ++last;
      waiting.set(id, (reply) => (reply.error ? reject(new Error(`${method}: ${reply.error.message}`)) : resolve(reply.result)));
      cdp.send('Target.sendMessageToTarget', { sessionId, message: JSON.stringify({ id, method, params }) }).catch(reject);
    });
    const evaluate = async (fn) => {
      const reply = await send('Runtime.evaluate', { expression: `(${fn})()`, awaitPromise: true, returnByValue: true });
      if (reply.exceptionDetails) throw new Error(reply.exceptionDetails.text);
      return reply.result.value;
    };
    const until = async (fn) => { while (!(await evaluate(`() => !!(${fn})()`))) await new Promise((resolve) => setTimeout(resolve, 50)); };
    const close = async () => {
      cdp.off('Target.receivedMessageFromTarget', heard);
      await cdp.send('Target.disposeBrowserContext', { browserContextId });
    };
    return { send, evaluate, until, close };
  }
  const lines = [];
  for (const forced of [true, false]) {
    const page = await unwatchedPage();
    await page.send('Page.navigate', { url: base + 'index.html' });
    await page.until(() => { const m = document.getElementById('magazine'); return m && m.player && m.player.current && m.player.current.presented > 0; });
    // The click that lets the music start, at the title's corner.
    const box = await page.evaluate(() => { const r = document.querySelector('#magazine canvas').getBoundingClientRect(); return [r.x + r.width * 0.9, r.y + r.height * 0.9]; });
    for (const type of ['mouseMoved', 'mousePressed', 'mouseReleased']) {
      await page.send('Input.dispatchMouseEvent', { type, x: box[0], y: box[1], button: type === 'mouseMoved' ? 'none' : 'left', clickCount: 1 });
    }
    await page.until(() => document.getElementById('magazine').player.sound.player);
    await page.evaluate(() => { window.endedPrograms = []; });
    const rss = [];
    for (let run = 1; run <= runs; ++run) {
      await page.evaluate(() => { document.getElementById('magazine').player.run({ issue: '' }); });
      await page.until(() => { const current = document.getElementById('magazine').player.current; return current && current.presented > 0 && current.program; });
      await page.evaluate(() => { window.endedPrograms.push(new WeakRef(document.getElementById('magazine').player.current.program)); });
      await new Promise((resolve) => setTimeout(resolve, 500));
      await page.evaluate(() => document.getElementById('magazine').player.stop());
      if (forced) await page.send('HeapProfiler.collectGarbage');
      await new Promise((resolve) => setTimeout(resolve, 200));
      rss.push(await rendererRssMb());
    }
    const reachable = await page.evaluate(() => window.endedPrograms.filter((each) => each.deref()).length);
    const heap = (await page.send('Runtime.getHeapUsage')).usedSize / 1048576;
    await page.close();
    const at = (run) => `${run}: ${rss[run - 1].toFixed(0)} MB`;
    const mean = (from, to) => rss.slice(from - 1, to).reduce((sum, each) => sum + each, 0) / (to - from + 1);
    const later = rss.slice(10);
    lines.push(`renderer memory after runs, ${forced ? 'a GC forced after each' : 'no GC forced'}: ` +
      [1, 10, 20, 40, runs].map(at).join(', ') +
      `; mean of runs 11-20 ${mean(11, 20).toFixed(1)} MB, of runs ${runs - 9}-${runs} ${mean(runs - 9, runs).toFixed(1)} MB ` +
      `(runs 11-${runs} between ${Math.min(...later).toFixed(0)} and ${Math.max(...later).toFixed(0)} MB); ` +
      `ended programs still reachable ${reachable}, JS heap ${heap.toFixed(1)} MB`);
  }
  for (const line of lines) console.log(line);
}
if (want('memory')) await memoryFigures();

// 6. The decoder in WebAssembly and natively.
if (want('speed')) {
  const page = await browser.newPage();
  const lines = [];
  page.on('console', (message) => lines.push(message.text()));
  await page.goto(base + 'speed.html');
  await page.waitForFunction(() => true);
  const start = Date.now();
  while (!lines.some((l) => l.startsWith('total')) && Date.now() - start < 60000) await page.waitForTimeout(200);
  const rates = (text) => Object.fromEntries(text.filter((l) => / MB\/s$/.test(l)).map((l) => {
    const [name, rate] = l.split(' ');
    return [name, parseFloat(rate)];
  }));
  const web = rates(lines);
  const nativeRun = spawnSync(speedNative, [], { encoding: 'utf8' });
  const native = rates(nativeRun.stdout.split('\n'));
  const percent = (name) => (web[name] / native[name] * 100).toFixed(0);
  console.log(`explode: ${web.total.toFixed(0)} MB/s in WebAssembly, ${native.total.toFixed(0)} MB/s native: ` +
    `WebAssembly at ${percent('total')} % of native speed (ratio ${(web.total / native.total).toFixed(2)})`);
  console.log('  by item, WebAssembly / native: ' + Object.keys(web).filter((name) => name !== 'total')
    .map((name) => `${name} ${web[name].toFixed(0)}/${native[name].toFixed(0)} MB/s ${percent(name)} %`).join('; '));
}

// 7. The single file, from file://: its size, and the title, best of three.
async function singleFileFigures() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'dovrel-bench-'));
  const file = path.join(folder, 'issue.html');
  const made = spawnSync(tool, ['export', '--single-file', path.join(issue, 'dovrel4.dat'), '-o', file, '--viewer-files', viewer],
    { encoding: 'utf8' });
  if (made.status !== 0) {
    console.log('single file: not made (' + made.stderr.trim() + ')');
    return;
  }
  const times = [];
  for (let i = 0; i < 3; ++i) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.goto(pathToFileURL(file).href);
    await quiet(page, 1500);
    times.push(await page.evaluate(() => document.getElementById('magazine').player.current.lastPresentAt));
    await context.close();
  }
  const size = fs.statSync(file).size;
  console.log(`single file: ${(size / 1024 / 1024).toFixed(2)} MB (${size} bytes); title faded in ${Math.min(...times).toFixed(0)} ms ` +
    `after opening it from file:// (runs: ${times.map((t) => t.toFixed(0)).join(', ')} ms)`);
  fs.rmSync(folder, { recursive: true, force: true });
}
if (want('single')) await singleFileFigures();

await browser.close();
server.close();
