// The page in a real browser, used as a person would: finds its controls by
// their accessible names, picks an image, cuts it, and checks the bytes of
// the zip the browser saves against what the native tool makes of the same
// image (or, with no native tool, against the rule: the first 143,360
// bytes, padded with 0xFF).
//
//   node browser.mjs chromium|firefox PAGE.html WEBDIR SHOTS [NATIVE]
//
// WEBDIR holds the page's node_modules (puppeteer-core, fflate, axe-core);
// SHOTS is where the screenshots go. Exits 0 when every check holds.
import { spawnSync } from 'node:child_process';
import { accessSync, constants } from 'node:fs';
import * as fs from 'node:fs/promises';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { delimiter, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [which, page, webdir, shots, native] = process.argv.slice(2);
const need = createRequire(resolve(webdir, 'package.json'));
const puppeteer = (await import(pathToFileURL(need.resolve('puppeteer-core')))).default;
const { unzipSync } = await import(pathToFileURL(need.resolve('fflate')));
const axe = await fs.readFile(need.resolve('axe-core/axe.min.js'), 'utf8');

const tracksize = 4096;
const trackcount = 35;
const imagebytes = tracksize * trackcount;

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
  if (!ok) failures += 1;
}

function onpath(names) {
  for (const name of names)
    for (const dir of (process.env.PATH ?? '').split(delimiter)) {
      try {
        accessSync(join(dir, name), constants.X_OK);
        return join(dir, name);
      } catch {}
    }
  return null;
}

// Bytes that show where each came from: every byte value, the line ends
// and 0x1A among them.
function image(size, seed) {
  const bytes = new Uint8Array(size);
  let state = seed;
  for (let i = 0; i < size; ++i) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    bytes[i] = i % 97 < 4 ? [0x0d, 0x0a, 0x1a, 0xff][i % 97] : state >>> 16;
  }
  return bytes;
}

const work = await fs.mkdtemp(join(tmpdir(), 'trakcut-web-'));
const downloads = join(work, 'downloads');
await fs.mkdir(downloads);

// The split file names the page gives: at most four bytes of the prefix,
// ending between whole characters (the native Linux tool may cut inside a
// character: its names are bytes, the browser's are text).
function names(prefix) {
  const bytes = new TextEncoder().encode(prefix);
  let length = Math.min(4, bytes.length);
  while (length > 0 && length < bytes.length && (bytes[length] & 0xc0) === 0x80) --length;
  const cut = new TextDecoder().decode(bytes.subarray(0, length));
  return Array.from({ length: trackcount }, (_, n) => `${cut}${String(n).padStart(2, '0')}.p6`);
}

// What the native tool makes of an image (name, bytes) with prefix: the 35
// tracks under the page's names, or its message; by the rule where there is
// no native tool.
async function expected(name, bytes, prefix) {
  const folder = await fs.mkdtemp(join(work, 'native-'));
  if (bytes !== null) await fs.writeFile(join(folder, name), bytes);
  const tracks = [];
  if (native === undefined) {
    for (let n = 0; n < trackcount; ++n) {
      const track = new Uint8Array(tracksize).fill(0xff);
      track.set((bytes ?? new Uint8Array()).subarray(n * tracksize, (n + 1) * tracksize));
      tracks.push(track);
    }
  } else {
    const run = spawnSync(native, [name, prefix], { cwd: folder });
    if (run.status !== 0) return { message: run.stderr.toString().trimEnd() };
    for (const entry of await fs.readdir(folder, { encoding: 'buffer' })) {
      const n = Number(entry.subarray(-5, -3).toString());
      // The name as the bytes it is: it may be no valid UTF-8.
      if (entry.toString() !== name)
        tracks[n] = new Uint8Array(await fs.readFile(Buffer.concat([Buffer.from(`${folder}/`), entry])));
    }
  }
  const files = {};
  names(prefix).forEach((file, n) => {
    files[file] = tracks[n];
  });
  return { files };
}

// The zip's entries whose names are not ASCII but lack the UTF-8 flag.
function unflagged(zip) {
  const missing = [];
  const view = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
  for (let at = 0; at + 30 <= zip.length && view.getUint32(at, true) === 0x04034b50;) {
    const flags = view.getUint16(at + 6, true);
    const size = view.getUint32(at + 18, true);
    const namelength = view.getUint16(at + 26, true);
    const extra = view.getUint16(at + 28, true);
    const name = zip.subarray(at + 30, at + 30 + namelength);
    if (name.some((b) => b >= 0x80) && (flags & 0x800) === 0)
      missing.push(new TextDecoder().decode(name));
    at += 30 + namelength + extra + size;
  }
  return missing;
}

// The zip the browser saved, once it is whole, or null after a while.
async function saved(name) {
  for (let waited = 0; waited < 15000; waited += 100) {
    const entries = await fs.readdir(downloads);
    if (entries.includes(name) && !entries.some((e) => /\.(crdownload|part)$/.test(e))) {
      const bytes = await fs.readFile(join(downloads, name));
      if (bytes.length > 0) return new Uint8Array(bytes);
    }
    await new Promise((done) => setTimeout(done, 100));
  }
  return null;
}

async function emptydownloads() {
  for (const entry of await fs.readdir(downloads)) await fs.rm(join(downloads, entry));
}

const root = process.getuid?.() === 0;
const options =
  which === 'chromium'
    ? {
        browser: 'chrome',
        executablePath: onpath(['chromium', 'chromium-browser']),
        args: [
          '--disable-gpu',
          '--disable-quic',
          '--no-first-run',
          '--disable-background-networking',
          '--disable-component-update',
          '--disable-sync',
          ...(root ? ['--no-sandbox'] : []),
        ],
      }
    : {
        browser: 'firefox',
        executablePath: onpath(['firefox-esr', 'firefox']),
        extraPrefsFirefox: {
          'browser.download.folderList': 2,
          'browser.download.dir': downloads,
          'browser.download.useDownloadDir': true,
          'browser.download.always_ask_before_handling_new_types': false,
        },
      };
const browser = await puppeteer.launch({
  ...options,
  // A desktop session's UTF-8 locale, whatever this shell's: under the C
  // locale Chromium saves a name outside ASCII with its characters replaced.
  env: { ...process.env, LC_ALL: 'C.UTF-8' },
  headless: true,
  userDataDir: await fs.mkdtemp(join(work, 'profile-')),
  downloadBehavior: { policy: 'allow', downloadPath: downloads },
});

// A page at url, with every request after the page itself counted.
async function open(url, width = 1280, height = 800) {
  const tab = await browser.newPage();
  // An older Firefox (Debian 12's 140) sizes the viewport but knows no
  // screen orientation, which puppeteer sets beside it.
  await tab.setViewport({ width, height }).catch((error) => {
    if (!/setScreenOrientationOverride/.test(error.message)) throw error;
  });
  const requests = [];
  tab.on('request', (request) => {
    if (request.url() !== url) requests.push(request.url());
  });
  await tab.goto(url);
  return { tab, requests };
}

// The control of that accessible name and role. Each browser's query by
// name falls short for a file input: Firefox answers with its label, which
// leads to the control, and Chromium with nothing, so each control of the
// role is asked its name.
async function control(tab, name, role) {
  for (const handle of await tab.$$(`::-p-aria(${name})`)) {
    const target = await handle.evaluateHandle((e) => (e instanceof HTMLLabelElement ? e.control : e));
    const element = target.asElement();
    if (element !== null && (await element.evaluate((e) => e instanceof HTMLInputElement || e instanceof HTMLButtonElement)))
      return element;
  }
  if (which === 'chromium')
    for (const handle of await tab.$$(`::-p-aria([role="${role}"])`)) {
      const node = await tab.accessibility.snapshot({ root: handle, interestingOnly: false });
      if (node?.name === name) return handle;
    }
  throw new Error(`no ${role} named "${name}"`);
}

// Types text into a text box in place of what it holds.
async function fill(tab, box, text) {
  await box.focus();
  await tab.keyboard.down('Control');
  await tab.keyboard.press('a');
  await tab.keyboard.up('Control');
  await tab.keyboard.press('Backspace');
  if (text !== '') await tab.keyboard.type(text);
}

// One case: picks file (or none), sets the prefix unless it is undefined,
// cuts, and checks what came of it against the native tool.
async function cutcase(url, c) {
  const what = `${c.name} (${url.slice(0, 4)})`;
  await emptydownloads();
  const { tab, requests } = await open(url);
  let path = null;
  if (c.file !== undefined) {
    path = join(work, c.file);
    if (c.sparse) {
      const handle = await fs.open(path, 'w');
      await handle.write(c.bytes, 0, c.bytes.length, 0);
      await handle.truncate(c.sparse);
      await handle.close();
    } else {
      await fs.writeFile(path, c.bytes);
    }
    const input = await control(tab, 'Disk image', 'button');
    await input.uploadFile(path);
  }
  if (c.prefix !== undefined) await fill(tab, await control(tab, 'Prefix', 'textbox'), c.prefix);
  const prefix = await tab.$eval('#prefix', (e) => e.value);
  // What a browser can't read: Chromium a file changed since it was chosen,
  // Firefox one that is gone.
  if (c.changed) {
    await fs.writeFile(path, image(1000, 9));
    const later = new Date(Date.now() + 60000);
    await fs.utimes(path, later, later);
    if (which === 'firefox') await fs.rm(path);
  }
  await (await control(tab, 'Cut into tracks', 'button')).click();
  const want = c.message
    ? { message: c.message }
    : await expected(c.file ?? '', c.file === undefined ? null : c.bytes.subarray(0, imagebytes), prefix);
  if (want.message !== undefined) {
    await tab
      .waitForFunction(() => document.querySelector('[role=alert]').textContent !== '', { timeout: 15000 })
      .catch(() => {});
    const alert = await tab.$eval('[role=alert]', (e) => e.textContent);
    const shown = await tab.$eval('[role=status]', (e) => e.textContent);
    check(alert === want.message, `${what}: the alert says ${JSON.stringify(alert)}${shown ? `, the status ${JSON.stringify(shown)}` : ''}`);
    await new Promise((done) => setTimeout(done, 500));
    const offered = await tab.$$eval('a[download]', (links) => links.length);
    check(offered === 0 && (await fs.readdir(downloads)).length === 0, `${what}: nothing offered or saved`);
  } else {
    const zipname = c.zipname;
    const zip = await saved(zipname);
    check(zip !== null, `${what}: ${zipname} saved`);
    if (zip !== null) {
      const got = unzipSync(zip);
      const names = Object.keys(got).sort();
      const wantnames = Object.keys(want.files).sort();
      check(JSON.stringify(names) === JSON.stringify(wantnames), `${what}: names ${names[0]} … ${names.at(-1)}`);
      const same = wantnames.every((n) => got[n] && Buffer.compare(Buffer.from(got[n]), Buffer.from(want.files[n])) === 0);
      check(same, `${what}: all ${wantnames.length} files byte for byte as the native tool's`);
      check(unflagged(zip).length === 0, `${what}: names outside ASCII flagged UTF-8`);
    }
  }
  check(requests.length === 0, `${what}: ${requests.length} network requests`);
  await tab.close();
  if (path !== null) await fs.rm(path, { force: true });
}

const game = image(imagebytes, 1);
const cases = [
  { name: 'main_path', file: 'GAME.DSK', bytes: game, zipname: 'GAME-tracks.zip' },
  { name: 'short_image', file: 'SHORT.DSK', bytes: image(5000, 2), zipname: 'SHOR-tracks.zip' },
  { name: 'empty_image', file: 'EMPTY.DSK', bytes: new Uint8Array(), zipname: 'EMPT-tracks.zip' },
  { name: 'sparse_8_gib_image', file: 'BIG.DSK', bytes: game, sparse: 8 * 2 ** 30, zipname: 'BIG-tracks.zip' },
  { name: 'prefix_latin', file: 'Äbc.dsk', bytes: game, zipname: 'Äbc-tracks.zip' },
  { name: 'prefix_japanese', file: '日本語.dsk', bytes: game, zipname: '日-tracks.zip' },
  { name: 'prefix_typed', file: 'GAME.DSK', bytes: game, prefix: 'DISKIMAGE', zipname: 'DISK-tracks.zip' },
  { name: 'prefix_empty', file: 'GAME.DSK', bytes: game, prefix: '', zipname: 'tracks.zip' },
  { name: 'split_name_is_image', file: 'GAME03.p6', bytes: game, message: "trakcut: Can't overwrite dskfile with spltfile 'GAME03.p6'" },
  { name: 'no_image', message: "trakcut: Can't open dskfile ''" },
  { name: 'unreadable_image', file: 'GONE.DSK', bytes: game, changed: true, message: "trakcut: Can't read dskfile 'GONE.DSK'" },
];

const fileurl = pathToFileURL(page).href;
for (const c of cases) await cutcase(fileurl, c);

// From a static server on this machine, as from any host.
const html = await fs.readFile(page);
const server = createServer((request, response) => {
  response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
  response.end(html);
});
await new Promise((done) => server.listen(0, '127.0.0.1', done));
await cutcase(`http://127.0.0.1:${server.address().port}/trakcut.html`, cases[0]);
server.close();

// By keyboard alone: Tab to each control, Space on the file input, Enter on
// the button.
{
  await emptydownloads();
  const path = join(work, 'KEYS.DSK');
  await fs.writeFile(path, game);
  const { tab } = await open(fileurl);
  const focused = () => tab.evaluate(() => document.activeElement?.id ?? '');
  await tab.keyboard.press('Tab');
  check((await focused()) === 'image', 'keyboard: Tab reaches "Disk image"');
  let chosen = false;
  try {
    const [chooser] = await Promise.all([tab.waitForFileChooser({ timeout: 5000 }), tab.keyboard.press('Space')]);
    await chooser.accept([path]);
    chosen = true;
  } catch {
    // Where the driver has no file chooser, the file is given to the input.
    await (await tab.$('#image')).uploadFile(path);
  }
  console.log(`keyboard: file picked ${chosen ? 'through the chooser' : 'without a chooser'}`);
  for (let tabs = 0; tabs < 3 && (await focused()) !== 'prefix'; ++tabs) await tab.keyboard.press('Tab');
  check((await focused()) === 'prefix', 'keyboard: Tab reaches "Prefix"');
  await tab.keyboard.press('Tab');
  check((await tab.evaluate(() => document.activeElement?.textContent)) === 'Cut into tracks', 'keyboard: Tab reaches "Cut into tracks"');
  const outline = await tab.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
  check(outline !== 'none', `keyboard: focus is visible (outline ${outline})`);
  await tab.keyboard.press('Enter');
  check((await saved('KEYS-tracks.zip')) !== null, 'keyboard: Enter cuts and saves KEYS-tracks.zip');
  await tab.close();
}

// No accessibility violations, and screenshots at two widths.
await fs.mkdir(shots, { recursive: true });
for (const [width, height] of [
  [1280, 800],
  [390, 844],
]) {
  const { tab } = await open(fileurl, width, height);
  await (await tab.$('#image')).uploadFile(join(work, 'KEYS.DSK'));
  await tab.evaluate(axe);
  const violations = await tab.evaluate(async () => {
    const result = await window.axe.run(document);
    return result.violations.map((v) => `${v.id}: ${v.help}`);
  });
  check(violations.length === 0, `axe-core at ${width}px: ${violations.join('; ') || 'no violations'}`);
  const fits = await tab.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);
  check(fits, `at ${width}px the page needs no sideways scrolling`);
  await tab.screenshot({ path: join(shots, `${which}-${width}x${height}.png`) });
  await tab.close();
}

await browser.close();
await fs.rm(work, { recursive: true, force: true });
console.log(`${which}: ${failures === 0 ? 'all checks hold' : `${failures} checks FAILED`}`);
process.exit(failures === 0 ? 0 : 1);
