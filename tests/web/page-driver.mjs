// What the browser tests and the web bench share in driving the page in
// Debian's chromium: finding chromium, the browser build and playwright-core
// (or the reason to skip), waiting for the page to rest, and comparing the
// canvas with a native snapshot.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const SKIP = 77;
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

export function skip(reason) { console.error('skipped: ' + reason); process.exit(SKIP); }
export function fail(reason) { console.error('FAILED: ' + reason); process.exit(1); }

export const chromiumPath = process.env.DOVREL_CHROMIUM || '/usr/bin/chromium';

// playwright-core's chromium, once chromium and the browser build (`built`,
// a file of the viewer folder) are there; otherwise the run is skipped.
export async function chromiumOrSkip(viewer, built = 'dovrel-program.wasm') {
  if (!fs.existsSync(chromiumPath)) skip('no chromium at ' + chromiumPath + ' (DOVREL_SETUP_EXTRAS=1 scripts/setup installs it)');
  if (!fs.existsSync(path.join(viewer, built))) {
    skip('the browser build is missing in ' + viewer + ' (emscripten: cmake --preset web && cmake --build --preset web)');
  }
  try {
    return (await import(path.join(root, 'web/node_modules/playwright-core/index.mjs'))).chromium;
  } catch (e) {
    return skip('playwright-core is not installed (scripts/test runs npm ci in web/)');
  }
}

// Frames a player (its element's selector; the page's own is #magazine) has
// shown in its run: -2 while it runs nothing.
export const presented = (page, selector = '#magazine') => page.evaluate((which) => {
  const element = document.querySelector(which);
  const run = element && element.player ? element.player.current : null;
  return run ? run.presented : -2;
}, selector);

// Waits until the player has shown a frame (with `shown`) and then none for
// `quietMs`; false when that took longer than `limitMs`. `page` may be a frame.
export async function waitAtRest(page, { quietMs = 600, limitMs = 15000, shown = false, pollMs = 100, selector = '#magazine' } = {}) {
  const start = Date.now();
  let last = -1;
  let since = Date.now();
  while (Date.now() - start < limitMs) {
    const now = await presented(page, selector);
    if (now !== last) { last = now; since = Date.now(); }
    else if ((!shown || now > 0) && Date.now() - since >= quietMs) return true;
    await page.waitForTimeout(pollMs);
  }
  return false;
}

// Pixels of the canvas that differ from a native snapshot through the DAC's rule.
// A 6-bit DAC value as the screen shows it, (v × 255 + 31) / 63.
export const dacLevel = (v) => Math.floor(((v & 63) * 255 + 31) / 63);

// The colour a snap shows at (x, y): its index through its DAC.
export const snapRgb = (snap, x, y) => [0, 1, 2].map((c) => dacLevel(snap.pal[snap.idx[y * 640 + x] * 3 + c]));

// The pixels of an RGBA frame (640 × 480) that differ from a snap's.
export function differingFrom(rgba, snap) {
  let differing = 0;
  for (let i = 0; i < 640 * 480; ++i) {
    for (let c = 0; c < 3; ++c) {
      if (rgba[i * 4 + c] !== dacLevel(snap.pal[snap.idx[i] * 3 + c])) { ++differing; break; }
    }
  }
  return differing;
}

export async function differingPixels(page, snap) {
  const rgba = await page.evaluate(() => Array.from(document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data));
  return differingFrom(rgba, snap);
}

// The page point at the middle of frame pixel (x, y).
export async function canvasPoint(page, x, y) {
  const box = await page.locator('#screen').boundingBox();
  return { x: box.x + (x + 0.5) * box.width / 640, y: box.y + (y + 0.5) * box.height / 480 };
}

// Waits until the page's music has played past `beyond` seconds (the
// player's position, which it tells when asked); that position, or null
// when `limitMs` passed first.
export async function musicPast(page, beyond = 0.5, limitMs = 15000) {
  const start = Date.now();
  while (Date.now() - start < limitMs) {
    const at = await page.evaluate(() => document.getElementById('magazine').player.sound.position());
    if (at > beyond) return at;
    await page.waitForTimeout(100);
  }
  return null;
}
