// The single file's own files. Opened from file://, a page may fetch
// nothing, so the page's fetches of its folder's files (the program's wasm,
// gzipped; issue.json, the data file and the module) are answered from
// this document: the program from #dovrel-files, the issue from
// #dovrel-issue, which dovrel-tool wrote in. The player's worklet comes from
// #dovrel-worklet. Anything else goes to the network as before.
(() => {
  const text = (id) => { const element = document.getElementById(id); return element ? element.textContent : null; };
  const bytes = (base64) => Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const issueText = text('dovrel-issue');
  const issue = issueText ? JSON.parse(issueText) : null;
  const files = JSON.parse(text('dovrel-files'));
  const served = new Map();
  // The program is here gzipped, as the page fetches it; the plain one (the
  // page's fallback) is unpacked from it where the browser can.
  const packed = () => bytes(files['dovrel-program.wasm.gz']);
  served.set('dovrel-program.wasm.gz', () => new Response(packed(), { headers: { 'Content-Type': 'application/gzip' } }));
  if (typeof DecompressionStream === 'function') {
    served.set('dovrel-program.wasm', () => new Response(new Blob([packed()]).stream().pipeThrough(new DecompressionStream('gzip')),
      { headers: { 'Content-Type': 'application/wasm' } }));
  }
  if (issue) {
    served.set('issue.json', () => new Response(JSON.stringify({
      title: issue.title, language: issue.language, data: 'dovrel4.dat', module: issue.module ? 'dovrel4.s3m' : null,
    }), { headers: { 'Content-Type': 'application/json' } }));
    served.set('dovrel4.dat', () => new Response(bytes(issue.data)));
    served.set('dovrel4.s3m', () => (issue.module ? new Response(bytes(issue.module)) : new Response(null, { status: 404 })));
    if (issue.title) document.title = issue.title;
  }
  // No web site comes with the one file: its link would lead nowhere.
  const hidePages = () => { const pages = document.getElementById('pages'); if (pages) pages.hidden = true; };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', hidePages);
  else hidePages();
  const folder = new URL('./', document.baseURI);
  const networkFetch = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const url = new URL(input instanceof Request ? input.url : String(input), document.baseURI);
    const name = url.href.startsWith(folder.href) ? url.pathname.slice(folder.pathname.length) : null;
    const answer = name !== null && served.get(name);
    return answer ? Promise.resolve(answer()) : networkFetch(input, init);
  };
  // A data: URL, not a blob: one: from file:// the document's origin is
  // opaque, and a worklet refuses a blob: URL of it as cross-origin.
  const base64Of = (source) => {
    const utf8 = new TextEncoder().encode(source);
    let binary = '';
    for (let at = 0; at < utf8.length; at += 0x8000) binary += String.fromCharCode(...utf8.subarray(at, at + 0x8000));
    return btoa(binary);
  };
  let worklet = null;
  window.dovrelSingleFile = {
    workletUrl() {
      worklet ||= 'data:text/javascript;base64,' + base64Of(text('dovrel-worklet'));
      return worklet;
    },
  };
})();
