// The page's words for what it cannot fetch, a file fetched head first, the
// program's gzip file and its fallback, the issue's description, the
// progress line and a scripted run's console colours.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { ansiPieces } from '../../../web/page/ansi-text.js';
import { gzipSync } from 'node:zlib';
import { addressOf, FetchFailure, fetchInTwo, fetchProgram, issueDescription, programForm, progressLine, statusFailure, unreachableFailure } from '../../../web/page/issue-fetch.js';

const page = 'http://127.0.0.1:8000/';

describe('addresses', () => {
  const refused = [
    ['javascript:', 'javascript:alert(1)', /javascript: address/],
    ['data:', 'data:text/plain,x', /data: address/],
    ['file:', 'file:///etc/', /file: address/],
  ];
  for (const [name, url, words] of refused) {
    it('refuses a ' + name + ' address in words', () => {
      assert.throws(() => addressOf(url, page, 'the issue'), (error) => error instanceof FetchFailure && words.test(error.message) && /http or https/.test(error.hint));
    });
  }
  it('takes a folder beside the page', () => assert.equal(addressOf('issues/4/', page, 'the issue').href, page + 'issues/4/'));
});

describe('failures', () => {
  const address = new URL('http://example.org/dovrel4.dat');
  const table = [
    ['a status names the address and the status', () => statusFailure(address, { status: 404, statusText: 'Not Found' }), ['http://example.org/dovrel4.dat', '404 Not Found']],
    ['another origin that answered refused to share', () => unreachableFailure(address, page.slice(0, -1), true), ['did not let this page read', 'cross-origin']],
    ['another origin that did not answer is no answer', () => unreachableFailure(address, page.slice(0, -1), false), ['no answer from the server']],
    ['the page\'s own server down is no answer', () => unreachableFailure(new URL(page + 'x'), page.slice(0, -1), false), ['no answer from the server']],
  ];
  for (const [name, make, words] of table) {
    it(name, () => {
      const failure = make();
      for (const word of words) assert.ok(failure.message.includes(word), failure.message);
      assert.ok(failure.hint.length > 0);
      assert.doesNotMatch(failure.message + failure.hint, /dovrel FOLDER|command line/);
    });
  }
});

describe('fetchInTwo', () => {
  // A server that takes no ranges: every answer comes in the pieces given,
  // then holds until `finish()` ends them or breaks them off (those the
  // page has stopped reading are gone already).
  function answer(pieces) {
    const open = [];
    globalThis.fetch = async () => new Response(new ReadableStream({
      start(controller) {
        for (const size of pieces) controller.enqueue(new Uint8Array(size).fill(size % 251));
        open.push(controller);
      },
    }));
    return (broken) => {
      for (const controller of open) {
        try {
          if (broken) controller.error(new TypeError('network error'));
          else controller.close();
        } catch {
          // cancelled by its reader
        }
      }
    };
  }
  const settled = (promise) => Promise.race([promise.then(() => 'resolved', () => 'rejected'), new Promise((resolve) => setTimeout(() => resolve('pending'), 20))]);
  const address = new URL('http://example.org/dovrel4.s3m');
  const table = [
    ['the head comes while the rest is on its way', [1000, 200], false, { head: 1200, whole: 1200 }],
    ['a file shorter than the head is its own head', [500], false, { head: 500, whole: 500 }],
    ['the rest broken off is said in words, the head kept', [1084], true, { head: 1084, whole: 'broke off after 1 KB' }],
    ['broken off before the head: the head fails in the same words', [300], true, { head: 'broke off after 0 KB', whole: 'broke off after 0 KB' }],
  ];
  for (const [name, pieces, broken, expected] of table) {
    it(name, async () => {
      const finish = answer(pieces);
      const file = fetchInTwo(address, 1084, { origin: 'http://example.org' });
      const headEarly = pieces.reduce((a, b) => a + b, 0) >= 1084;
      assert.equal(await settled(file.head), headEarly ? 'resolved' : 'pending');
      if (headEarly) assert.equal((await file.head).length, expected.head);
      assert.equal(await settled(file.whole), 'pending');
      assert.equal(file.done, false);
      finish(broken);
      if (!headEarly && typeof expected.head === 'number') assert.equal((await file.head).length, expected.head);
      if (typeof expected.head === 'string') await assert.rejects(file.head, (error) => error instanceof FetchFailure && error.message.includes(expected.head));
      if (typeof expected.whole === 'number') {
        assert.equal((await file.whole).length, expected.whole);
        assert.equal(file.done, true);
        assert.equal(file.bytes.length, expected.whole);
      } else {
        await assert.rejects(file.whole, (error) => error instanceof FetchFailure && error.message.includes(expected.whole) && error.message.includes(address.href));
      }
    });
  }
});

describe('fetchInTwo with a server that takes ranges', () => {
  const address = new URL('http://example.org/dovrel4.s3m');
  const file = new Uint8Array(5000).map((_, at) => at % 253);
  const asked = [];
  const serve = async (url, init = {}) => {
    const range = init.headers && init.headers.Range;
    asked.push(range || 'whole');
    if (!range) return new Response(file);
    const last = Math.min(Number(range.match(/-(\d+)$/)[1]), file.length - 1);
    return new Response(file.slice(0, last + 1), { status: 206, headers: { 'Content-Range': `bytes 0-${last}/${file.length}` } });
  };
  it('takes the head as a range at once and the whole only after what comes first', async () => {
    globalThis.fetch = serve;
    asked.length = 0;
    let first;
    const after = new Promise((resolve) => (first = resolve));
    const music = fetchInTwo(address, 1084, { origin: 'http://example.org' }, after);
    assert.equal((await music.head).length, 1084);
    await new Promise((resolve) => setTimeout(resolve, 10));
    assert.deepEqual(asked, ['bytes=0-1083']);
    first();
    assert.deepEqual(await music.whole, file);
    assert.deepEqual(asked, ['bytes=0-1083', 'whole']);
  });
  it('asks once for a file no longer than its head', async () => {
    globalThis.fetch = serve;
    asked.length = 0;
    const music = fetchInTwo(address, 8000, { origin: 'http://example.org' }, new Promise(() => {}));
    assert.deepEqual(await music.whole, file);
    assert.deepEqual(asked, ['bytes=0-7999']);
  });
  it('asks another origin for no range', async () => {
    globalThis.fetch = serve;
    asked.length = 0;
    const music = fetchInTwo(address, 1084, { origin: 'http://127.0.0.1:8000' });
    assert.ok((await music.head).length >= 1084);
    assert.deepEqual(await music.whole, file);
    assert.deepEqual(asked, ['whole', 'whole']);
  });
});

describe('the program', () => {
  const wasm = Uint8Array.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0, ...new Uint8Array(3000).fill(7)]);
  const packed = new Uint8Array(gzipSync(wasm));
  const forms = [
    ['gzip', packed, 'gzip'],
    ['a module', wasm, 'wasm'],
    ['a server\'s page for a missing file', new TextEncoder().encode('<!doctype html>'), null],
    ['nothing', new Uint8Array(0), null],
    ['gzip\'s first byte alone', Uint8Array.from([0x1f]), null],
  ];
  for (const [name, bytes, form] of forms) it('tells ' + name + ' by its first bytes', () => assert.equal(programForm(bytes), form));

  const gz = new URL('http://example.org/dovrel-program.wasm.gz');
  const plain = new URL('http://example.org/dovrel-program.wasm');
  const cut = packed.subarray(0, packed.length >> 1);
  const answers = (status, bytes, headers = {}) => () => new Response(bytes, { status, headers: { 'Content-Length': String(bytes ? bytes.length : 0), ...headers } });
  const table = [
    // name, the .gz's answer, whether the browser unpacks gzip, the addresses asked, the bytes counted last
    ['the gzip file unpacked', answers(200, packed), true, [gz], packed.length],
    ['a gzip file the browser unpacked already (Content-Encoding)', answers(200, wasm, { 'Content-Encoding': 'gzip' }), true, [gz], wasm.length],
    ['an older export without it: the plain one', answers(404, null), true, [gz, plain], wasm.length],
    ['a page sent for it: the plain one', answers(200, new TextEncoder().encode('<!doctype html><p>not here')), true, [gz, plain], wasm.length],
    ['one cut short: the plain one', answers(200, cut), true, [gz, plain], wasm.length],
    ['gzip of something else: the plain one', answers(200, new Uint8Array(gzipSync(Buffer.from('not a module')))), true, [gz, plain], wasm.length],
    ['a browser that cannot unpack gzip asks for the plain one alone', answers(200, packed), false, [plain], wasm.length],
  ];
  for (const [name, packedAnswer, unpacks, asked, counted] of table) {
    it(name, async (context) => {
      const requests = [];
      context.mock.method(globalThis, 'fetch', async (address) => {
        requests.push(address.href);
        return address.href === gz.href ? packedAnswer() : answers(200, wasm)();
      });
      const debug = context.mock.method(console, 'debug', () => {});
      const unpacker = globalThis.DecompressionStream;
      if (!unpacks) globalThis.DecompressionStream = undefined;
      let last = null;
      let bytes;
      try {
        bytes = await fetchProgram(gz, plain, { origin: gz.origin, progress: (received, total) => (last = { received, total }) });
      } finally {
        globalThis.DecompressionStream = unpacker;
      }
      assert.deepEqual(Array.from(bytes), Array.from(wasm));
      assert.deepEqual(requests, asked.map((address) => address.href));
      assert.equal(last.received, counted);
      // A fallback in a browser that can unpack says why, as a debug line.
      assert.equal(debug.mock.callCount(), unpacks && asked.length > 1 ? 1 : 0);
      if (debug.mock.callCount()) assert.match(debug.mock.calls[0].arguments[0], /dovrel-program\.wasm\.gz.*plain/);
    });
  }
  it('the plain one\'s failure is the words said when neither comes', async (context) => {
    context.mock.method(globalThis, 'fetch', async () => new Response(null, { status: 404, statusText: 'Not Found' }));
    context.mock.method(console, 'debug', () => {});
    await assert.rejects(fetchProgram(gz, plain, { origin: gz.origin }),
      (error) => error instanceof FetchFailure && error.message.includes(plain.href + ': 404 Not Found'));
  });
  it('the size of a body the server encoded is not taken for its decoded size', async (context) => {
    // The browser hands over the decoded bytes; 900 is what moved.
    const body = new ReadableStream({
      start(controller) {
        for (let at = 0; at < wasm.length; at += 300) controller.enqueue(wasm.slice(at, at + 300));
        controller.close();
      },
    });
    context.mock.method(globalThis, 'fetch', async () => new Response(body, { headers: { 'Content-Encoding': 'gzip', 'Content-Length': '900' } }));
    const totals = [];
    await fetchProgram(gz, plain, { origin: gz.origin, progress: (received, total) => totals.push(total) });
    assert.deepEqual([...new Set(totals)], [0, wasm.length]);
  });
});

describe('issueDescription', () => {
  const table = [
    ['none is the data file alone', null, { title: null, language: null, data: 'dovrel4.dat', module: null }],
    ['a whole one', { title: 'Сквол', language: 'ru', data: 'a.dat', module: 'a.s3m' }, { title: 'Сквол', language: 'ru', data: 'a.dat', module: 'a.s3m' }],
    ['no module', { title: 'T', language: 'ru', data: 'dovrel4.dat', module: null }, { title: 'T', language: 'ru', data: 'dovrel4.dat', module: null }],
    ['names with a folder are not taken', { data: '../x.dat', module: 'sub/m.s3m' }, { title: null, language: null, data: 'dovrel4.dat', module: null }],
  ];
  for (const [name, json, expected] of table) it(name, () => assert.deepEqual(issueDescription(json), expected));
});

it('the progress line counts each part, of its size when known', () => {
  assert.equal(progressLine([{ name: 'the program', received: 10240, total: 1048576 }, { name: 'the issue', received: 2048, total: 0 }]),
    'Loading the program 10 KB of 1024 KB, the issue 2 KB…');
});

describe('ansiPieces', () => {
  const table = [
    ['plain text keeps its colour', 'abc', 7, [{ text: 'abc', colour: 7 }]],
    ['bright yellow and back', '\x1b[93mA\x1b[0mB', 7, [{ text: 'A', colour: 14 }, { text: 'B', colour: 7 }]],
    ['red is DOS colour 4', '\x1b[31mR', 7, [{ text: 'R', colour: 4 }]],
    ['the clearing of the screen', '\x1b[2J\x1b[Hx', 7, [{ clear: true }, { text: 'x', colour: 7 }]],
  ];
  for (const [name, text, colour, pieces] of table) it(name, () => assert.deepEqual(ansiPieces(text, colour).pieces, pieces));
});
