// The lint of every JavaScript file of the tree: the page's script, the
// scripts that build, run, test and time it. ESLint's recommended rules,
// with the globals of where each file runs. The base folder is the one it
// runs in, the source folder, as `ctest -R eslint` does:
//
//   web/node_modules/.bin/eslint --max-warnings 0 --config web/eslint.config.js
import js from '@eslint/js';
import globals from 'globals';

export default [
  // The builds' folders, wherever a preset puts them.
  { ignores: ['build*/'] },
  js.configs.recommended,
  {
    rules: {
      // A try of what may fail, such as each folder of PATH, needs no word.
      'no-empty': ['error', { allowEmptyCatch: true }],
    },
  },
  // The page's rules run in Node's tests as in the browser: only what both
  // give, no DOM. Its UI modules have the browser's.
  {
    files: ['web/tracks.js', 'web/names.js', 'web/words.js', 'web/zipread.js', 'web/images.js', 'web/cutter.js', 'web/join.js', 'web/zips.js', 'web/mend.js', 'web/versions.js'],
    languageOptions: { globals: globals['shared-node-browser'] },
  },
  { files: ['web/page.js', 'web/compare.js', 'web/strip.js', 'web/download.js', 'web/shelf.js', 'bench/floor.js'], languageOptions: { globals: globals.browser } },
  { files: ['**/*.mjs', 'web/eslint.config.js'], languageOptions: { globals: globals.node } },
  // The browser test and the bench hand functions to the page, to run there.
  {
    files: ['tests/browser.mjs', 'bench/page.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
