// Makes single.html, the single file's template, from a built page folder:
// node make-single-file.mjs VIEWER_DIR [OUT_FILE]   (default VIEWER_DIR/single.html)
//
// Everything the page loads is put inside: the style sheets, the program's
// script and its wasm (gzipped, base64), the page's ES modules (each a data: URL that
// an import map names, their relative imports rewritten to those names), and
// the player's AudioWorklet with libopenmpt in one module, made a data: URL
// when the player starts (inline-files.js). From file:// a page may load no
// other file, and worklets follow no import map, hence all of this. The issue is not in it:
// dovrel-tool export --single-file writes it at the one <!--dovrel-issue-->
// marker. Fails, naming what it did not find, rather than write a page that
// would not run.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const viewer = path.resolve(process.argv[2] || '.');
const output = path.resolve(process.argv[3] || path.join(viewer, 'single.html'));
const MARKER = '<!--dovrel-issue-->';
const MODULE_PREFIX = 'dovrel-page/';

function fail(why) {
  console.error('make-single-file: ' + why);
  process.exit(1);
}
function read(name) {
  const file = path.join(viewer, name);
  if (!fs.existsSync(file)) fail(file + ' is missing: build the page first (cmake --build --preset web)');
  return fs.readFileSync(file);
}
const base64 = (bytes) => Buffer.from(bytes).toString('base64');

// Raw text inside a <script> element ends at the first "</script" and
// parses differently after "<!--": such text goes in as base64 instead.
const safeInScript = (text) => !/<\/script|<!--/i.test(text);

// --- the page's ES modules --------------------------------------------------

const IMPORT = /(\bimport\s*(?:[\w*{}\s,]+\s*from\s*)?|\bexport\s*(?:[\w*{}\s,]+\s*)from\s*|\bimport\s*\(\s*)(['"])(\.{1,2}\/[^'"]+)\2/g;

// The player's worklet, loaded relative to the sound card's address; in the
// single file, from the data: URL of the inlined worklet.
const WORKLET_URL = /new URL\(\s*(['"])\.\/module-worklet\.js\1\s*,\s*import\.meta\.url\s*\)/;

const modules = new Map();  // module name (relative path) -> its rewritten source
function addModule(name) {
  if (modules.has(name)) return;
  modules.set(name, null);
  let source = read(name).toString('utf8');
  if (name === 'sound-card.js') {
    if (!WORKLET_URL.test(source)) fail(name + ': the sound card no longer loads its worklet as expected; see ' + path.join(here, 'make-single-file.mjs'));
    source = source.replace(WORKLET_URL, 'window.dovrelSingleFile.workletUrl()');
  }
  source = source.replace(IMPORT, (whole, head, quote, specifier) => {
    const target = path.posix.normalize(path.posix.join(path.posix.dirname(name), specifier));
    addModule(target);
    return head + quote + MODULE_PREFIX + target + quote;
  });
  modules.set(name, source);
}

// --- the worklet: libopenmpt and the processor in one module ---------------

function workletSource() {
  const library = read('chiptune3/libopenmpt.worklet.js').toString('utf8');
  const processor = read('module-worklet.js').toString('utf8');
  const libraryExport = /export\s+default\s+libopenmpt\s*;?\s*$/;
  const processorImport = /import\s+libopenmptFactory\s+from\s+(['"])\.\/chiptune3\/libopenmpt\.worklet\.js\1\s*;?/;
  if (!libraryExport.test(library) || !processorImport.test(processor)) {
    fail('the worklet files are not as expected (libopenmpt\'s default export, module-worklet.js\'s import of it)');
  }
  // The library in a function of its own: its top-level names would clash
  // with the processor's.
  return 'const libopenmptFactory = (() => {\n' + library.replace(libraryExport, '') + '\nreturn libopenmpt;\n})();\n'
    + processor.replace(processorImport, '');
}

// --- the page ---------------------------------------------------------------

let page = read('index.html').toString('utf8');
const entries = [];
page = page.replace(/<script\s+type="module"\s+src="([^"]+)"\s*><\/script>\n?/g, (whole, src) => {
  if (src === 'offline.js') return '';  // a single file has no service worker
  addModule(src);
  entries.push(src);
  return '';
});
if (entries.length === 0) fail('index.html loads no module');
page = page.replace(/<link\s+rel="manifest"[^>]*>\n?/g, '');
// Preloads name files of the folder, which a single file does not have.
page = page.replace(/<link\s+rel="(?:module)?preload"[^>]*>\n?/g, '');
page = page.replace(/<script id="early-fetches">[\s\S]*?<\/script>\n?/, '');
page = page.replace(/<link\s+rel="stylesheet"\s+href="([^"]+)"\s*>/g, (whole, href) => {
  const css = read(href).toString('utf8');
  if (/<\/style/i.test(css)) fail(href + ' holds "</style"');
  return '<style>\n' + css + '</style>';
});
page = page.replace(/<script\s+src="([^"]+)"\s*><\/script>/g, (whole, src) => {
  const script = read(src).toString('utf8');
  return safeInScript(script) ? '<script>\n' + script + '\n</script>'
    : '<script src="data:text/javascript;base64,' + base64(Buffer.from(script)) + '"></script>';
});
if (/<script\b[^>]*\ssrc="(?!data:)/.test(page)) fail('index.html loads a script this does not know how to inline');

const importMap = { imports: {} };
for (const [name, source] of modules) {
  importMap.imports[MODULE_PREFIX + name] = 'data:text/javascript;base64,' + base64(Buffer.from(source));
}
const worklet = workletSource();
if (!safeInScript(worklet)) fail('the worklet\'s source holds "</script" or "<!--"');
// The program gzipped (a third of the plain one's base64), as the page
// fetches it.
const files = { 'dovrel-program.wasm.gz': base64(read('dovrel-program.wasm.gz')) };

const head = '<script type="importmap">' + JSON.stringify(importMap) + '</script>\n';
const tail = MARKER + '\n'
  + '<script type="application/json" id="dovrel-files">' + JSON.stringify(files) + '</script>\n'
  + '<script type="text/plain" id="dovrel-worklet">' + worklet + '</script>\n'
  + '<script>\n' + fs.readFileSync(path.join(here, 'inline-files.js'), 'utf8') + '</script>\n';
const body = entries.map((name) => '<script type="module">import "' + MODULE_PREFIX + name + '";</script>\n').join('');

if (!page.includes('</head>') || !page.includes('<body>')) fail('index.html has no </head> or <body>');
page = page.replace('</head>', head + '</head>');
// Before the page's own scripts, so that the program's first fetch finds them.
page = page.replace('<body>', '<body>\n' + tail);
page = page.replace('</body>', body + '</body>');
if (page.split(MARKER).length !== 2) fail('the page itself holds the marker ' + MARKER);
fs.writeFileSync(output + '.part', page);
fs.renameSync(output + '.part', output);
