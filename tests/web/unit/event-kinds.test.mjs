// The page's table of input event kinds and the program's (PageEventKind in
// src/host/web/Page.h) are one table: a number that differs would send every
// key as a pointer move.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { it } from 'node:test';
import { EventKind } from '../../../web/page/event-kinds.js';
import { KEY_USAGE } from '../../../web/page/key-usage.js';

const header = fs.readFileSync(new URL('../../../src/host/web/Page.h', import.meta.url), 'utf8');

it('every kind has the number the program reads', () => {
  const body = header.match(/enum class PageEventKind[^{]*\{([^}]*)\}/)[1];
  const program = Object.fromEntries([...body.matchAll(/k(\w+)\s*=\s*(\d+)/g)].map(([, name, value]) => [name[0].toLowerCase() + name.slice(1), Number(value)]));
  assert.deepEqual({ ...EventKind }, program);
});

it('Tab stays the browser\'s, so the focus can leave the screen', () => {
  assert.equal(KEY_USAGE.Tab, undefined);
  assert.equal(KEY_USAGE.Escape, 41);
});
