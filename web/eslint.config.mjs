// eslint over web/ (scripts/lint runs it): the page's modules, its service
// worker, the player's worklet, the single file's maker and the web site's script. The
// recommended rules, each kind's own names, and the project's few rules.
import js from '@eslint/js';

const named = (names) => Object.fromEntries(names.map((name) => [name, 'readonly']));
const common = ['console', 'URL', 'URLSearchParams', 'fetch', 'Response', 'Request', 'TextDecoder', 'TextEncoder', 'setTimeout',
  'clearTimeout', 'AbortController', 'atob', 'btoa', 'caches', 'navigator', 'WebAssembly'];
const browser = named([...common, 'window', 'document', 'location', 'screen', 'customElements', 'HTMLElement', 'CustomEvent',
  'AudioContext', 'AudioWorkletNode', 'ResizeObserver', 'requestAnimationFrame', 'cancelAnimationFrame', 'performance',
  'addEventListener', 'innerWidth', 'innerHeight', 'scrollY', 'devicePixelRatio', 'getComputedStyle', 'Blob', 'DecompressionStream']);
const worker = named([...common, 'self']);
const worklet = named(['console', 'AudioWorkletProcessor', 'registerProcessor', 'sampleRate']);
const node = named(['console', 'process', 'Buffer', 'URL']);
const strict = { eqeqeq: 'error', 'prefer-const': 'error', 'no-implicit-globals': 'error' };

export default [
  { ignores: ['node_modules/**'] },
  js.configs.recommended,
  {
    files: ['page/**/*.js'],
    ignores: ['page/sw.js', 'page/module-worklet.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: browser },
    rules: {
      ...strict,
      // Each module owns its state in objects: no module-level `let`.
      'no-restricted-syntax': ['error', { selector: 'Program > VariableDeclaration[kind="let"]', message: 'module-level mutable state: keep it in an object' }],
    },
  },
  // The player's worklet runs in the audio thread's scope, with its names.
  { files: ['page/module-worklet.js'], languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: worklet }, rules: strict },
  // A worker's script has its own global scope: its functions are its own.
  { files: ['page/sw.js'], languageOptions: { ecmaVersion: 2022, sourceType: 'script', globals: worker }, rules: { ...strict, 'no-implicit-globals': 'off' } },
  { files: ['single/inline-files.js', 'site/**/*.js'], languageOptions: { ecmaVersion: 2022, sourceType: 'script', globals: browser }, rules: strict },
  { files: ['single/**/*.mjs'], languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: node }, rules: strict },
];
