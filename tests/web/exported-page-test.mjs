// The exported page in a real browser (Debian's chromium through
// playwright-core), the exports made by dovrel-tool from the demo issue:
//   offline       after one visit to an exported folder the issue opens with the
//                 network gone, every file it asks for (the program's gzip file
//                 too) from the cache, the title as the native program shows it;
//                 a new export's worker replaces the old cache
//   single        the single file opened from file:// reaches the title, and a
//                 click starts the music
//   screenreader  the accessibility tree holds the text of the page being read, in
//                 Russian, announced politely, and follows a page turn
//
// node exported-page-test.mjs CASE --viewer DIR --issue DIR --native PROGRAM --tool PROGRAM
// Exit 0 passed, 1 failed, 77 skipped (with the reason on standard error).

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { canvasPoint, chromiumOrSkip, chromiumPath, differingPixels, fail, musicPast, waitAtRest } from './page-driver.mjs';

const args = process.argv.slice(2);
const which = args[0];
const option = (name) => { const at = args.indexOf('--' + name); return at < 0 ? undefined : path.resolve(args[at + 1]); };
const viewer = option('viewer');
const issue = option('issue');
const native = option('native');
const tool = option('tool');
const chromium = await chromiumOrSkip(viewer, 'single.html');

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'dovrel-export-'));

function runTool(words) {
  const run = spawnSync(tool, ['export', ...words], { encoding: 'utf8', env: { ...process.env, DOVREL_VIEWER_FILES: viewer } });
  if (run.status !== 0) fail('dovrel-tool export ' + words.join(' ') + ' ended with ' + run.status + ': ' + run.stderr);
}

// The title as the native program shows it at rest, on the headless host.
function nativeTitle() {
  const dir = fs.mkdtempSync(path.join(scratch, 'native-'));
  for (const name of ['dovrel4.dat', 'dovrel4.s3m']) {
    if (fs.existsSync(path.join(issue, name))) fs.copyFileSync(path.join(issue, name), path.join(dir, name));
  }
  fs.writeFileSync(path.join(dir, 'script.txt'), 'snap title\n');
  const run = spawnSync(native, [], { cwd: dir, env: { ...process.env, DOVREL_HOST: 'headless', DOVREL_SCRIPT: path.join(dir, 'script.txt') } });
  if (run.status !== 0) fail('the native run ended with ' + run.status);
  return { idx: fs.readFileSync(path.join(dir, 'title.idx')), pal: fs.readFileSync(path.join(dir, 'title.pal')) };
}

// A static server whose folder can be swapped, as a web site's is by a new export.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm', '.json': 'application/json', '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml', '.png': 'image/png' };
const served = { root: null };
const server = http.createServer((request, response) => {
  const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
  const file = path.join(served.root, name);
  if (file.startsWith(served.root) && fs.existsSync(file) && fs.statSync(file).isFile()) {
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
    response.end(fs.readFileSync(file));
    return;
  }
  response.writeHead(404);
  response.end();
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = 'http://127.0.0.1:' + server.address().port + '/';

const browser = await chromium.launch({ executablePath: chromiumPath, args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'] });
const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
const page = await context.newPage();
page.on('pageerror', (error) => console.error('page error: ' + error.message));

async function finish(code) {
  await browser.close();
  server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
  process.exit(code);
}

async function atRest() {
  if (!(await waitAtRest(page, { shown: true, limitMs: 20000 }))) fail('the page never came to rest');
}

// The exported issue: the demo's data file, and its module if it has one.
function exportedIssue(withModule) {
  const dir = fs.mkdtempSync(path.join(scratch, 'issue-'));
  fs.copyFileSync(path.join(issue, 'dovrel4.dat'), path.join(dir, 'dovrel4.dat'));
  if (withModule && fs.existsSync(path.join(issue, 'dovrel4.s3m'))) fs.copyFileSync(path.join(issue, 'dovrel4.s3m'), path.join(dir, 'dovrel4.s3m'));
  return path.join(dir, 'dovrel4.dat');
}

// The text of the accessibility tree under the node named `name`: its
// static texts in order, and the node's own properties.
async function accessibleText(name) {
  const session = await context.newCDPSession(page);
  const { nodes } = await session.send('Accessibility.getFullAXTree');
  const byId = new Map(nodes.map((node) => [node.nodeId, node]));
  const region = nodes.find((node) => node.name && node.name.value === name);
  if (!region) return null;
  const texts = [];
  const walk = (node) => {
    if (node.role && node.role.value === 'StaticText' && node.name) texts.push(node.name.value);
    for (const child of node.childIds || []) if (byId.has(child)) walk(byId.get(child));
  };
  walk(region);
  const properties = Object.fromEntries((region.properties || []).map((p) => [p.name, p.value.value]));
  return { text: texts.join('\n'), properties, role: region.role && region.role.value };
}

const squeeze = (text) => text.replace(/\s+/g, ' ').trim();

// The linked text's pages as export --text writes them, each a list of lines
// without the link notes.
function linkedTextPages() {
  const run = spawnSync(tool, ['export', '--text', path.join(issue, 'dovrel4.dat')], { encoding: 'utf8' });
  if (run.status !== 0) fail('export --text ended with ' + run.status);
  const section = run.stdout.split(/^# /m).find((part) => part.startsWith('Linked text'));
  return section.split(/^## Page \d+ of \d+$/m).slice(1).map((pageText) => pageText.split('\n')
    .map((line) => squeeze(line.replace(/\s*\[gallery \d+\]\s*$/, ''))).filter((line) => line.length > 0));
}

try {
  if (which === 'offline') {
    const first = path.join(scratch, 'first');
    runTool(['--viewer', exportedIssue(true), '-o', first]);
    served.root = first;
    const key = JSON.parse(fs.readFileSync(path.join(first, 'offline.json'), 'utf8')).key;
    await page.goto(base + 'index.html');
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction((name) => caches.has(name), 'dovrel-' + key, { timeout: 20000 });
    await atRest();
    await context.setOffline(true);
    // Every file the page asks for is in the cache: the program's gzip file
    // too, not only the plain wasm it would fall back to.
    const failed = [];
    const failing = (request) => failed.push(request.url());
    page.on('requestfailed', failing);
    await page.reload().catch((error) => fail('offline, the page did not open again: ' + error.message));
    await atRest();
    page.off('requestfailed', failing);
    if (failed.length) fail('offline, the page asked for files the cache does not hold: ' + failed.join(', '));
    const differing = await differingPixels(page, nativeTitle());
    if (differing !== 0) fail('offline, ' + differing + ' pixels of the title differ from the native program\'s');
    const controlled = await page.evaluate(() => navigator.serviceWorker.controller !== null);
    if (!controlled) fail('the page reloaded offline is not the service worker\'s');
    console.log('offline: the title after a reload without a network, every pixel as the native program shows it');

    // A new export (another issue: no module) under the same address.
    await context.setOffline(false);
    const second = path.join(scratch, 'second');
    runTool(['--viewer', exportedIssue(false), '-o', second]);
    const newKey = JSON.parse(fs.readFileSync(path.join(second, 'offline.json'), 'utf8')).key;
    if (newKey === key) fail('two different exports have the same key ' + key);
    served.root = second;
    await page.reload();
    await page.waitForFunction(async (name) => {
      const names = await caches.keys();
      return names.length === 1 && names[0] === name;
    }, 'dovrel-' + newKey, { timeout: 20000, polling: 200 });
    console.log('offline: the new export\'s cache dovrel-' + newKey + ' replaced dovrel-' + key);
  } else if (which === 'single') {
    const file = path.join(scratch, 'issue.html');
    runTool(['--single-file', exportedIssue(true), '-o', file, '--title', 'Демо']);
    console.log('single file: ' + fs.statSync(file).size + ' bytes');
    await page.goto(pathToFileURL(file).href);
    await atRest();
    const differing = await differingPixels(page, nativeTitle());
    if (differing !== 0) fail('from file://, ' + differing + ' pixels of the title differ from the native program\'s');
    if ((await page.title()) !== 'Демо') fail('the page\'s title is "' + (await page.title()) + '"');
    const at = await canvasPoint(page, 320, 240);
    await page.mouse.click(at.x, at.y);
    if ((await musicPast(page)) === null) fail('from file://, the music did not play after a click');
    console.log('single file: the title from file://, and the music playing after a click');
  } else if (which === 'screenreader') {
    const folder = path.join(scratch, 'folder');
    runTool(['--viewer', exportedIssue(true), '-o', folder]);
    served.root = folder;
    const pages = linkedTextPages();
    if (pages.length < 2) fail('the demo\'s linked text has fewer than two pages');
    await page.goto(base + 'index.html');
    await atRest();
    // The title, then menu item 1: the linked text, by the reader's hand.
    let at = await canvasPoint(page, 320, 240);
    await page.mouse.click(at.x, at.y);
    await atRest();
    at = await canvasPoint(page, 280, 140);
    await page.mouse.move(at.x, at.y);
    await page.mouse.click(at.x, at.y);
    await atRest();
    const name = 'The text on the screen';
    const check = async (shown, hidden, when) => {
      const found = await accessibleText(name);
      if (!found) fail(when + ': no node "' + name + '" in the accessibility tree');
      const text = squeeze(found.text);
      let from = 0;
      for (const line of shown) {
        const place = text.indexOf(line, from);
        if (place < 0) fail(when + ': the accessibility tree lacks "' + line + '" (in order); it holds:\n' + found.text);
        from = place + line.length;
      }
      if (text.includes(hidden)) fail(when + ': the accessibility tree still holds "' + hidden + '"');
      if (found.properties.live !== 'polite') fail(when + ': the text is announced ' + JSON.stringify(found.properties.live));
      return found;
    };
    await check(pages[0], pages[1][0], 'page 1');
    const lang = await page.evaluate(() => document.getElementById('screen-text').closest('[lang]').lang);
    if (lang !== 'ru') fail('the text\'s language is "' + lang + '"');
    // The right edge turns the page.
    const edge = await canvasPoint(page, 639, 240);
    await page.mouse.move(edge.x - 40, edge.y);
    await page.mouse.move(edge.x, edge.y, { steps: 4 });
    await atRest();
    await check(pages[1], pages[0][0], 'page 2');
    console.log('screen reader: pages 1 and 2 of the linked text in the accessibility tree, lang ru, polite');
  } else {
    fail('no such case: ' + which);
  }
} catch (error) {
  console.error(error);
  await finish(1);
}
await finish(0);
