// How the page's script is bundled: by esbuild, every module it imports
// with it, minified, for the browsers the page is for. web/build.mjs
// bundles the page so, and the bench its floor page and the page again,
// to weigh it. Nothing is written: esbuild's result is returned.
import { build } from 'esbuild';

export const bundle = (entry, more = {}) =>
  build({ entryPoints: [entry], bundle: true, format: 'esm', minify: true, legalComments: 'none', target: ['es2020'], write: false, ...more });

// A script as a page holds it inline: nothing in it may end the element.
export const inline = (text) => text.trimEnd().replaceAll('</script', '<\\/script');
