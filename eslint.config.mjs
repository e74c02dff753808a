// eslint.config.mjs -- the linter's rules for every line of JavaScript:
// ESLint's recommended set, with the globals each kind of file runs among
//
// The node packages live in the web tree (scripts/web.sh installs them into
// build-web/npm from tests/web/package-lock.json); QV_NODE_MODULES names
// another folder of them. tests/web/lint_check.sh runs it over every file
// git knows (the test web.lint).
import {createRequire} from 'node:module';
import {join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

const nodeModules =
    process.env.QV_NODE_MODULES || fileURLToPath(new URL('build-web/npm/node_modules', import.meta.url));
const require = createRequire(join(resolve(nodeModules), '..', 'package.json'));
const js = require('@eslint/js');
const globals = require('globals');

// What the page's scripts share: Module (load.js, taken up by quorvane.js),
// the reading layers' hub (read.js), and the runtime's UTF8ToString
// (quorvane.js).
const pageShared = {
  Module: 'writable',
  qvRead: 'readonly',
  UTF8ToString: 'readonly'
};

export default [
  {ignores: ['build*/**']},
  js.configs.recommended,
  {
    // The page's scripts: classic scripts of one page, whose top-level names
    // are what they share.
    files: ['viewer/web/*.js'],
    languageOptions: {sourceType: 'script', globals: {...globals.browser, ...pageShared}},
    rules: {
      'no-unused-vars': ['error', {vars: 'local'}],
      // load.js and read.js declare two of the shared names above.
      'no-redeclare': ['error', {builtinGlobals: false}],
    },
  },
  {
    files: ['viewer/service-worker.js'],
    languageOptions: {sourceType: 'script', globals: globals.serviceworker},
  },
  {
    // The web backends' page side: Emscripten JavaScript libraries, whose
    // functions run inside quorvane.js beside its runtime.
    files: ['display/*.js', 'music/*.js', 'viewer/*_web.js'],
    languageOptions: {
      sourceType: 'script',
      globals: {
        ...globals.browser,
        mergeInto: 'readonly',
        LibraryManager: 'readonly',
        Module: 'writable',
        HEAPU8: 'readonly',
        HEAP16: 'readonly',
        HEAP32: 'readonly',
        UTF8ToString: 'readonly',
      },
    },
  },
  {
    // Tests and benchmarks: node modules, whose functions handed to the
    // browser (page.evaluate) run in the page, axe-core's axe included.
    files: ['tests/**/*.mjs', 'bench/**/*.mjs', '*.mjs'],
    languageOptions: {
      sourceType: 'module',
      globals: {...globals.node, ...globals.browser, ...pageShared, axe: 'readonly'}
    },
  },
];
