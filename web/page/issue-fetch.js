// Fetching the program (gzipped where the browser can unpack it), the issue
// and a script, each failure said in words a browser user can act on
// (FetchFailure.message), with the bytes counted as they come.

export class FetchFailure extends Error {
  constructor(message, hint) {
    super(message);
    this.name = 'FetchFailure';
    this.hint = hint;
  }
}

const SERVE_HINT = 'Check the address, and that the file is on the web server beside the page.';

// The address `url` names, against the page's; a FetchFailure for one the
// page cannot fetch at all.
export function addressOf(url, base, what) {
  let address;
  try {
    address = new URL(url, base);
  } catch {
    throw new FetchFailure(`dovrel: ${what} "${url}" is not a web address.`, 'Give an http or https address, or a folder beside the page.');
  }
  // The page's own kind of address is fine too: the single file, opened from
  // file://, answers its own files' fetches itself.
  if (address.protocol !== 'http:' && address.protocol !== 'https:' && address.protocol !== new URL(base).protocol) {
    throw new FetchFailure(`dovrel: ${what} "${url}" is a ${address.protocol} address; the page fetches only http and https.`,
      'Give an http or https address, or a folder beside the page.');
  }
  return address;
}

// The words for a fetch that threw: a server of another origin that
// answered (`answered`) but does not share its files, or no server answering.
export function unreachableFailure(address, pageOrigin, answered) {
  if (answered && address.origin !== pageOrigin) {
    return new FetchFailure(`dovrel: ${address.origin} did not let this page read ${address.href} (a cross-origin request).`,
      `Put the issue on the page's own site (${pageOrigin}), or have that server allow it (Access-Control-Allow-Origin).`);
  }
  return new FetchFailure(`dovrel: no answer from the server for ${address.href}.`, 'Check the address and that its web server is running, then reload the page.');
}

// Whether a server answers at all: a request that reads nothing of the
// answer is not subject to the cross-origin rule.
async function answers(address) {
  try {
    await fetch(address, { mode: 'no-cors', method: 'HEAD' });
    return true;
  } catch {
    return false;
  }
}

export function statusFailure(address, response) {
  const status = `${response.status}${response.statusText ? ' ' + response.statusText : ''}`;
  return new FetchFailure(`dovrel: could not fetch ${address.href}: ${status}.`, SERVE_HINT);
}

// The words for an answer that stopped coming after `received` bytes.
export function brokenOffFailure(address, received) {
  return new FetchFailure(`dovrel: the transfer of ${address.href} broke off after ${kilobytes(received)}.`,
    'Check the network connection, then reload the page.');
}

// The bytes of `address`; `progress(received, total)` as they come (total 0
// when the server does not say). `optional`: null for a 404 instead of a failure.
export async function fetchBytes(address, options = {}) {
  const answer = await readAnswer(address, options);
  return answer && answer.bytes;
}

// fetchBytes's answer as {bytes, complete}; with `upTo`, only the first
// `upTo` bytes are wanted (a range where the server of the page's own origin
// takes one), the rest of a longer answer left unread, `complete` saying
// whether the bytes are all of the file all the same.
async function readAnswer(address, { progress = () => {}, optional = false, origin, signal, upTo = 0 } = {}) {
  let response;
  try {
    const headers = upTo && address.origin === origin ? { Range: `bytes=0-${upTo - 1}` } : undefined;
    response = await fetch(address, { signal, headers });
  } catch (error) {
    if (signal && signal.aborted) throw error;
    throw unreachableFailure(address, origin, address.origin !== origin && (await answers(address)));
  }
  if (optional && response.status === 404) return null;
  if (!response.ok) throw statusFailure(address, response);
  // A body the server encoded (its gzip) comes here decoded, larger than
  // the Content-Length it moves in.
  const encoded = !/^(identity)?$/i.test(response.headers.get('Content-Encoding') || '');
  const total = encoded ? 0 : Number(response.headers.get('Content-Length')) || 0;
  // A range's answer says the file's length after the slash.
  const ranged = response.status === 206;
  const length = ranged ? Number((response.headers.get('Content-Range') || '').split('/')[1]) : 0;
  if (!response.body) {
    const bytes = new Uint8Array(await response.arrayBuffer());
    return { bytes, complete: !ranged || length <= bytes.length };
  }
  const parts = [];
  let received = 0;
  const reader = response.body.getReader();
  for (;;) {
    let read;
    try {
      read = await reader.read();
    } catch (error) {
      if (signal && signal.aborted) throw error;
      throw brokenOffFailure(address, received);
    }
    if (read.done) break;
    parts.push(read.value);
    received += read.value.length;
    progress(received, total && Math.max(total, received));
    if (upTo && received >= upTo && !ranged) {
      reader.cancel().catch(() => {});
      return { bytes: joined(parts, received), complete: false };
    }
  }
  progress(received, received);
  return { bytes: joined(parts, received), complete: !ranged || length <= received };
}

function joined(parts, length) {
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

// A file wanted in two steps: `head`, its first `size` bytes (or all of a
// shorter one), as soon as they are in (`headBytes` then); `whole`, all of
// it. `done` is set once the whole is in, `bytes` being it. The head comes
// in a request of its own at once; the whole only once `after` has settled,
// so that it takes no bandwidth from what is wanted before it.
export function fetchInTwo(address, size, options, after = Promise.resolve()) {
  const file = { head: null, headBytes: null, whole: null, done: false, bytes: null };
  const head = readAnswer(address, { ...options, upTo: size });
  file.head = head.then((answer) => (file.headBytes = answer.bytes));
  file.whole = head.then(async (answer) => {
    let bytes = answer.bytes;
    if (!answer.complete) {
      await after;
      bytes = await fetchBytes(address, options);
    }
    file.done = true;
    file.bytes = bytes;
    return bytes;
  });
  // Either may be waited for later, or never.
  file.head.catch(() => {});
  file.whole.catch(() => {});
  return file;
}

// A file that is all in already, in fetchInTwo's form.
export function fileInOne(bytes) {
  return { head: Promise.resolve(bytes), headBytes: bytes, whole: Promise.resolve(bytes), done: true, bytes };
}

// What a fetched program is by its first bytes: 'gzip' (1f 8b), 'wasm'
// (a module's "\0asm": a server that marks .gz files Content-Encoding: gzip
// has the browser unpack them), or null (say a server's page for a file it
// has not, sent as 200).
export function programForm(bytes) {
  if (bytes.length >= 2 && bytes[0] === 0x1f && bytes[1] === 0x8b) return 'gzip';
  if (bytes.length >= 4 && bytes[0] === 0 && bytes[1] === 0x61 && bytes[2] === 0x73 && bytes[3] === 0x6d) return 'wasm';
  return null;
}

async function gunzip(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The program's wasm: its gzip file `packed`, unpacked here, which is a
// third of it on a server that sends files as they are; the plain one
// (`plain`) in a browser that cannot unpack gzip, or when the gzip file
// cannot be had (an older export without it, a broken transfer), the
// failure then being that one's. `options` as fetchBytes's.
export async function fetchProgram(packed, plain, options) {
  if (typeof DecompressionStream !== 'function') return fetchBytes(plain, options);
  let why;
  try {
    const bytes = await fetchBytes(packed, options);
    const form = programForm(bytes);
    const wasm = form === 'gzip' ? await gunzip(bytes) : bytes;
    if (programForm(wasm) === 'wasm') return wasm;
    why = `${packed.href} ${form ? 'unpacks to no WebAssembly module' : 'is neither gzip nor WebAssembly'}`;
  } catch (error) {
    why = error instanceof FetchFailure ? error.message.replace(/^dovrel: |\.$/g, '') : `${packed.href} does not unpack (${error.message})`;
  }
  console.debug(`dovrel: ${why}; fetching the plain ${plain.href} instead`);
  return fetchBytes(plain, options);
}

// The text of `address`; null for an optional one the server does not have.
export async function fetchText(address, options) {
  const bytes = await fetchBytes(address, options);
  return bytes ? new TextDecoder().decode(bytes) : null;
}

// The issue's description (issue.json beside its data file): title,
// language, the data file's and the module's names. An old export without
// one is the data file alone.
export function issueDescription(json) {
  const fallback = { title: null, language: null, data: 'dovrel4.dat', module: null };
  if (!json || typeof json !== 'object') return fallback;
  const name = (value) => (typeof value === 'string' && value.length > 0 && !value.includes('/') ? value : null);
  return {
    title: typeof json.title === 'string' ? json.title : null,
    language: typeof json.language === 'string' ? json.language : null,
    data: name(json.data) || fallback.data,
    module: name(json.module),
  };
}

// "1.2 MB"-style sizes for the progress line.
export function kilobytes(bytes) {
  return `${Math.round(bytes / 1024)} KB`;
}

// The progress line: each part's bytes so far, and of how many.
export function progressLine(parts) {
  return 'Loading ' + parts.map((part) => `${part.name} ${kilobytes(part.received)}${part.total ? ' of ' + kilobytes(part.total) : ''}`).join(', ') + '…';
}
