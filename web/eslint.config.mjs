// eslint over web/: the page (scripts/lint runs it). The recommended rules,
// the browser's names, and the project's few of its own.
import js from '@eslint/js';

const browser = Object.fromEntries(
  ['window', 'document', 'location', 'navigator', 'screen', 'customElements', 'HTMLElement', 'CustomEvent', 'URL', 'URLSearchParams',
    'fetch', 'Response', 'AbortController', 'TextDecoder', 'AudioContext', 'AudioWorkletNode', 'ResizeObserver', 'requestAnimationFrame',
    'cancelAnimationFrame', 'setTimeout', 'clearTimeout', 'performance', 'addEventListener', 'innerWidth', 'innerHeight',
    'scrollY', 'devicePixelRatio', 'getComputedStyle', 'console'].map((name) => [name, 'readonly']),
);

export default [
  { ignores: ['node_modules/**'] },
  js.configs.recommended,
  {
    files: ['page/**/*.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: browser },
    rules: {
      // Each module owns its state in objects: no module-level `let`.
      'no-restricted-syntax': ['error', { selector: 'Program > VariableDeclaration[kind="let"]', message: 'module-level mutable state: keep it in an object' }],
      'no-implicit-globals': 'error',
      eqeqeq: 'error',
      'prefer-const': 'error',
    },
  },
];
