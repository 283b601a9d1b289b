// Builds the page: node build.mjs MODULE.wasm OUT.html
//
// Bundles page.js with its libraries, puts the module in as base64, and
// writes trakcut.html with the script and the styles inline, under a
// Content-Security-Policy that allows those two, by their hashes, the
// compiling of WebAssembly and the page's own icon, written in as a data:
// URL (without one, a browser asks the server for /favicon.ico), and
// nothing else: no connection of any kind. The template's notice that it
// is not the page goes.
import { createHash } from 'node:crypto';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { bundle, inline } from './bundle.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [wasm, out] = process.argv.slice(2);
if (out === undefined) {
  console.error('usage: node build.mjs MODULE.wasm OUT.html');
  process.exit(2);
}

const module = await readFile(wasm);
const bundled = await bundle(join(here, 'page.js'), { define: { TRAKCUT_WASM: JSON.stringify(module.toString('base64')) } });
const script = inline(bundled.outputFiles[0].text);

// The notice holds no <div> of its own: its end is the first </div>.
const unbuilt = /<div id="unbuilt"[\s\S]*?<\/div>\n/;
const written = (await readFile(join(here, 'trakcut.html'), 'utf8')).replace(unbuilt, '');
if (written.includes('unbuilt')) throw new Error("trakcut.html: the template's notice is not where build.mjs takes it out");
// The styles as the page ships them: without their comments and the
// indentation, which are for the template's readers.
const styles = /<style>([\s\S]*?)<\/style>/;
const style = written.match(styles)[1].replace(/\/\*[\s\S]*?\*\//g, '').replace(/\n\s+/g, '\n');
const template = written.replace(styles, () => `<style>${style}</style>`);
const hash = (text) => `'sha256-${createHash('sha256').update(text).digest('base64')}'`;
// A floppy disk: a square with the shutter and the label cut out.
const icon = `data:image/svg+xml,${encodeURIComponent(
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill="#0b57d0" fill-rule="evenodd" d="M1 1h12l2 2v12H1zM4 2v4h7V2zM4 9v5h8V9z"/></svg>',
)}`;
const policy = [
  "default-src 'none'",
  `script-src ${hash(script)} 'wasm-unsafe-eval'`,
  `style-src ${hash(style)}`,
  'img-src data:',
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');
const page = template.replace('@POLICY@', policy).replace('@ICON@', icon).replace('@SCRIPT@', () => script);
await mkdir(dirname(out), { recursive: true });
await writeFile(out, page);
