// What each part of the page weighs, for bench/run: the page's script
// bundled again from web/page.js as web/build.mjs bundles it, with esbuild's
// metafile saying how many of the bundle's bytes each input gave; the inputs
// summed by npm package and as the page's own modules, the module put in as
// base64 apart, and the HTML and styles around the script. Prints a line a
// part, "bytes name", largest first, then "bytes the page" for the whole
// file; the parts add up to it. When the script in PAGE.html is not the one
// web/ bundles to now (the page was built from other sources), a note on
// standard error says so, the parts are web/'s as it is, and a part "built
// from other sources" holds the difference.
//
//   node weigh.mjs PAGE.html MODULE.wasm WEBDIR
import { readFile } from 'node:fs/promises';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [page, wasm, webdir] = process.argv.slice(2);
if (webdir === undefined) {
  console.error('usage: node weigh.mjs PAGE.html MODULE.wasm WEBDIR');
  process.exit(2);
}
// The page's own bundling, from web/ (where its esbuild is).
const { bundle, inline } = await import(pathToFileURL(resolve(webdir, 'bundle.mjs')));

const base64 = (await readFile(wasm)).toString('base64');
const literal = JSON.stringify(base64);
const bundled = await bundle(resolve(webdir, 'page.js'), { absWorkingDir: resolve(webdir), metafile: true, define: { TRAKCUT_WASM: literal } });
const script = inline(bundled.outputFiles[0].text);
const html = await readFile(page, 'utf8');
const pagebytes = Buffer.byteLength(html);
const utf8 = (text) => Buffer.byteLength(text);

const parts = new Map();
const add = (name, bytes) => parts.set(name, (parts.get(name) ?? 0) + bytes);
const [output] = Object.values(bundled.metafile.outputs);
for (const [input, { bytesInOutput }] of Object.entries(output.inputs)) {
  const from = input.match(/node_modules\/((@[^/]+\/)?[^/]+)\//);
  add(from ? from[1] : "the page's own modules", bytesInOutput);
}
// The module's base64 is counted in the module that names it.
const own = "the page's own modules";
parts.set(own, parts.get(own) - literal.length);
add('trakcut.wasm, as base64', literal.length);
// What esbuild adds between the modules.
const counted = [...parts.values()].reduce((a, b) => a + b, 0);
add("the bundle's joins", utf8(script) - counted);
// The script as the page holds it: the rest of the page is its HTML and
// styles.
const inpage = html.match(/<script type="module">([\s\S]*)<\/script>/)?.[1] ?? '';
add('the HTML and styles', pagebytes - utf8(inpage));
if (inpage !== script) {
  console.error(`bench/weigh.mjs: ${page} was built from other sources than ${webdir} holds now: its parts are of ${webdir} as it is`);
  add('built from other sources', utf8(inpage) - utf8(script));
}
for (const [name, bytes] of [...parts].sort((a, b) => b[1] - a[1])) console.log(`${bytes} ${name}`);
console.log(`${pagebytes} the page`);
