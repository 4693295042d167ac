// The page's figures in headless chromium (not a test: nothing is asserted):
//   - the time from navigation to the title's last fade-in frame;
//   - the program's transfer size, compressed (gzip -9 and brotli), apart
//     from the issue and the music player;
//   - the main thread's CPU while the menu waits, from the DevTools
//     protocol's Performance.getMetrics (TaskDuration over wall time);
//   - the explode decoder's speed in WebAssembly beside the native build;
//   - the single file (export --single-file): its size, and the time from
//     opening it from file:// to the title's last fade-in frame.
// Goals: title < 1 s, program < 1 MB compressed, idle < 3 % of a core.
//
// node bench/web-bench.mjs [--viewer build/web/viewer] [--issue build/release/issue]
//     [--speed-web build/web/bench/explode-speed] [--speed-native build/release/bench/explode-speed/explode-speed]
//     [--tool build/release/tools/dovrel-tool]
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
const { chromium } = await import(path.join(root, 'web/node_modules/playwright-core/index.mjs'));

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
const server = http.createServer((request, response) => {
  const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
  if (name === 'speed.html') {
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end('<!doctype html><script src="explode-speed.js"></script>');
    return;
  }
  for (const dir of [viewer, issue, speedWeb]) {
    const file = path.join(dir, name);
    if (fs.existsSync(file) && fs.statSync(file).isFile()) {
      response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
      response.end(fs.readFileSync(file));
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
    const now = await page.evaluate(() => (window.dovrel && window.dovrel.page() ? window.dovrel.page().presented || 0 : -1));
    if (now !== last) { last = now; since = Date.now(); } else if (now > 0 && Date.now() - since >= ms) return;
    await page.waitForTimeout(50);
  }
}

// 1. Navigation to the faded-in title, best of three fresh pages.
const titles = [];
for (let i = 0; i < 3; ++i) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(base + 'index.html');
  await quiet(page, 1500);
  titles.push(await page.evaluate(() => window.dovrel.page().lastPresentAt));
  await context.close();
}
console.log(`title faded in: ${Math.min(...titles).toFixed(0)} ms after navigation (runs: ${titles.map((t) => t.toFixed(0)).join(', ')} ms)`);

// 2. The program's transfer size.
const sizes = (files) => {
  const bytes = Buffer.concat(files.map((f) => fs.readFileSync(path.join(viewer, f))));
  const gzip = zlib.gzipSync(bytes, { level: 9 }).length;
  const brotli = zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  return `${(bytes.length / 1024).toFixed(0)} KB raw, ${(gzip / 1024).toFixed(0)} KB gzip, ${(brotli / 1024).toFixed(0)} KB brotli`;
};
console.log('program (dovrel-program.wasm/.js, the page): ' +
  sizes(['dovrel-program.wasm', 'dovrel-program.js', 'dovrel.js', 'dovrel.css', 'index.html']));
console.log('player (chiptune3 with libopenmpt): ' +
  sizes(['chiptune3/chiptune3.js', 'chiptune3/chiptune3.worklet.js', 'chiptune3/libopenmpt.worklet.js']));

// 3. CPU at the idle menu, with the music playing.
{
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(base + 'index.html');
  await quiet(page, 800);
  const box = await page.locator('#screen').boundingBox();
  await page.mouse.click(box.x + box.width * 0.9, box.y + box.height * 0.9);
  await quiet(page, 1500);
  const session = await context.newCDPSession(page);
  await session.send('Performance.enable');
  const metric = async () => Object.fromEntries((await session.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const before = await metric();
  const seconds = 10;
  await page.waitForTimeout(seconds * 1000);
  const after = await metric();
  const wall = after.Timestamp - before.Timestamp;
  const share = (name) => ((after[name] - before[name]) / wall * 100).toFixed(2);
  console.log(`idle menu: ${share('TaskDuration')} % of one core on the main thread (script ${share('ScriptDuration')} %) over ${wall.toFixed(1)} s`);
  await context.close();
}

// 4. The decoder in WebAssembly and natively.
{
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

// 5. The single file, from file://: its size, and the title, best of three.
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
    times.push(await page.evaluate(() => window.dovrel.page().lastPresentAt));
    await context.close();
  }
  const size = fs.statSync(file).size;
  console.log(`single file: ${(size / 1024 / 1024).toFixed(2)} MB (${size} bytes); title faded in ${Math.min(...times).toFixed(0)} ms ` +
    `after opening it from file:// (runs: ${times.map((t) => t.toFixed(0)).join(', ')} ms)`);
  fs.rmSync(folder, { recursive: true, force: true });
}
await singleFileFigures();

await browser.close();
server.close();
