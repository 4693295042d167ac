// The service worker of an exported folder: it caches the files offline.json
// lists (the page, the program, the player, the issue) under the cache name
// dovrel-KEY, KEY being the export's content key from its own address
// (sw.js?key=KEY), and answers the page from that cache. offline.json itself
// comes from the network when there is one, so that a new export is seen;
// its new key registers a new worker, which drops the older caches.

const KEY = new URL(self.location.href).searchParams.get('key') || 'none';
const CACHE = 'dovrel-' + KEY;
const LIST = 'offline.json';

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const response = await fetch(LIST, { cache: 'no-store' });
    const list = await response.json();
    if (list.key !== KEY) throw new Error('offline.json has changed since this worker was registered');
    const cache = await caches.open(CACHE);
    await cache.addAll([LIST, ...list.files].map((name) => new Request(name, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('dovrel-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The folder's own files by name: the page's address with its parameters
// (index.html?sound=-s4) and the bare folder are index.html.
function cachedName(request) {
  const url = new URL(request.url);
  const folder = new URL('./', self.location.href);
  if (url.origin !== folder.origin || !url.pathname.startsWith(folder.pathname)) return null;
  const name = url.pathname.slice(folder.pathname.length);
  return name === '' ? 'index.html' : name;
}

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const name = cachedName(event.request);
  if (name === null) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    if (name === LIST) {
      try {
        return await fetch(event.request, { cache: 'no-store' });
      } catch {
        return (await cache.match(LIST)) || Response.error();
      }
    }
    return (await cache.match(name)) || fetch(event.request);
  })());
});
