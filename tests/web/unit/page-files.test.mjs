// index.html names every module of the page for preloading (one round trip
// instead of one per import), the program's glue too, and only modules that are there.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { it } from 'node:test';

const folder = new URL('../../../web/page/', import.meta.url);
const html = fs.readFileSync(new URL('index.html', folder), 'utf8');

it('every module of the page is preloaded, and every preload is a module', () => {
  const preloaded = [...html.matchAll(/rel="modulepreload" href="([^"]+)"/g)].map((m) => m[1]).sort();
  const imported = new Set(['dovrel.js']);
  // The player's worklet runs on the audio thread, fetched at the reader's
  // first gesture: neither it nor its import is the page's to preload.
  for (const name of fs.readdirSync(folder).filter((f) => f.endsWith('.js') && f !== 'module-worklet.js')) {
    for (const [, target] of fs.readFileSync(new URL(name, folder), 'utf8').matchAll(/^import [^'"]*'\.\/([^']+)'/gm)) imported.add(target);
  }
  // The custom element is the embedders' entry, not the page's; the
  // program's glue (built beside the page) the player imports itself, while
  // the program's bytes come.
  imported.delete('dovrel-magazine.js');
  imported.add('dovrel-program.js');
  assert.deepEqual(preloaded, [...imported].sort());
});
