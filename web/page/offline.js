// Offline reading: an exported folder lists its files and a key made from
// their contents in offline.json (dovrel-tool export --viewer writes it);
// the service worker registered under that key keeps them in a cache of the
// key's name, so that after one visit the issue opens without a network. A
// new export has a new key: its worker replaces the old cache.
//
// Service workers need http(s) (localhost counts); from file://, or from the
// browser build's own folder (its offline.json has no key), nothing is
// registered.

async function register() {
  if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return null;
  let list;
  try {
    const response = await fetch('offline.json', { cache: 'no-store' });
    if (!response.ok) return null;
    list = await response.json();
  } catch {
    return null;  // offline and not cached yet, or no list: nothing to keep
  }
  if (typeof list.key !== 'string' || !/^[0-9a-f]+$/.test(list.key)) return null;
  return navigator.serviceWorker.register('sw.js?key=' + list.key);
}

export const offline = register().catch((error) => {
  console.warn('dovrel: offline reading is not available: ' + error.message);
  return null;
});
