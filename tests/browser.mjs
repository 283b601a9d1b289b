// The page in a real browser, used as a person would: finds its controls by
// their accessible names, picks or drops images, cuts them, and checks the
// bytes of the zip the browser saves against what the native tool makes of
// the same image (or, with no native tool, against the rule: the first
// 143,360 bytes, padded with 0xFF); looks at the tracks before the cut, and
// joins tracks back into an image.
//
//   node browser.mjs chromium|firefox GROUP PAGE.html WEBDIR SHOTS [NATIVE]
//   node browser.mjs --groups
//
// The checks come in groups, each well under a minute, run one group (or
// all) at a time; --groups lists them, one a line, for tests/CMakeLists.txt
// to make a test of each. WEBDIR holds the page's node_modules
// (puppeteer-core, fflate, axe-core); SHOTS is where the screenshots go.
// Exits 0 when every check holds.
//
// Nothing is ever evaluated by the page itself: its policy forbids eval and
// Function(), through which an older Firefox's driver runs waitForFunction,
// so the waits poll from here (until).
import { createHash } from 'node:crypto';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import * as fs from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, onpath, packages } from './launch.mjs';

// The groups, in the order they run. A long table of cases runs as several
// groups, each with a share of its cases (name_1, name_2, …), so that no
// test goes a minute without a word on a loaded machine.
const shares = { sizes: 3, names: 2, refusals: 3, prefix_refusals: 2, join: 2, differential: 3, compare: 2 };
const shared = (name, count) => (count > 1 ? Array.from({ length: count }, (_, k) => `${name}_${k + 1}`) : [name]);
// What names a case, a row or a pair of words, for the share it falls in.
const keyof = (item) => {
  if (typeof item === 'string') return item;
  return Array.isArray(item) ? item.map(keyof).join(' ') : (item.name ?? String(item));
};
// The share (from 0) of count that a case falls in, by a hash of its name
// (FNV-1a), not its place in its table: a row put in or taken out moves
// no other row to another share.
function shareofkey(key, count) {
  let hash = 0x811c9dc5;
  for (const c of key) hash = Math.imul(hash ^ c.codePointAt(0), 0x01000193) >>> 0;
  return hash % count;
}
const tables = ['sizes', 'names', 'prefixes', 'refusals', 'prefix_refusals'];
const groups = [
  ...['file', 'http'].flatMap((from) => tables.flatMap((t) => shared(`cut_${from}_${t}`, shares[t] ?? 1))),
  'one_tab',
  'one_cut',
  'tracks',
  'batch',
  'downloads',
  'drop',
  ...shared('join', shares.join),
  'keyboard',
  'page',
  'axe_schemes',
  'reload',
  'folder_drop',
  ...shared('differential', shares.differential),
  ...shared('compare', shares.compare),
  'compare_mend',
  'mend_dumps',
  'mend_phone',
  'shelf',
  'axe_screenshots',
  // A group listed with no body, for the check that it fails to be shown
  // failing (the test web_BROWSER_rejects_a_group_with_no_body).
  ...(process.env.TRAKCUT_PLANTED_GROUP ? [process.env.TRAKCUT_PLANTED_GROUP] : []),
];
if (process.argv[2] === '--groups') {
  console.log(groups.join('\n'));
  process.exit(0);
}
const [which, chosen, page, webdir, shots, native] = process.argv.slice(2);
if (!['chromium', 'firefox'].includes(which) || !(chosen === 'all' || groups.includes(chosen)) || shots === undefined) {
  console.error(`usage: node browser.mjs chromium|firefox all|${groups.join('|')} PAGE.html WEBDIR SHOTS [NATIVE]`);
  process.exit(2);
}
const need = packages(webdir);
const { Zip, ZipDeflate, unzipSync, zipSync } = await import(pathToFileURL(need.resolve('fflate')));
const axe = await fs.readFile(need.resolve('axe-core/axe.min.js'), 'utf8');
// Zips made as a stream and zips bent at known offsets, shared with the
// page's unit tests.
const zips = await import('./unit/fixtures.mjs');
// A small file system laid out in an image's tracks, to read a mended
// image back through.
const diskfs = await import('./diskfs.mjs');

const tracksize = 4096;
const trackcount = 35;
const imagebytes = tracksize * trackcount;
// A track's number as its file name has it: two digits.
const two = (n) => String(n).padStart(2, '0');
// Track n of an image's bytes.
const trackof = (bytes, n) => bytes.subarray(n * tracksize, (n + 1) * tracksize);
// An image as the tool cuts it: its first 143,360 bytes, padded with 0xFF.
function ascut(bytes) {
  const whole = new Uint8Array(imagebytes).fill(0xff);
  whole.set(bytes.subarray(0, imagebytes));
  return whole;
}
// A copy of bytes, edited.
function copyof(bytes, edit) {
  const copy = Uint8Array.from(bytes);
  edit(copy);
  return copy;
}
// A number as the page writes it, with thousands separators.
const thousands = (n) => new Intl.NumberFormat('en').format(n);
// Two lists of bytes the same, byte for byte (never so where the first is
// null: nothing was saved); two values the same, as JSON.
const equal = (a, b) => a !== null && a !== undefined && Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;
const alike = (a, b) => JSON.stringify(a) === JSON.stringify(b);
// The seeded generator that made-up inputs are drawn from: each call, its
// next state.
function lcg(seed) {
  let state = seed;
  return () => (state = (Math.imul(state, 1103515245) + 12345) >>> 0);
}

let failures = 0;
let checks = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
  checks += 1;
  if (!ok) failures += 1;
}
// What can't be checked on this machine: logged as skipped, a failure in CI.
const skipped = (what, why) => check(process.env.CI !== 'true', `${what}: skipped, ${why}`);

// Runs the checks of group name where it is the one chosen (or all are),
// with a line at its start and its end.
// A group that checks nothing fails, and so does a group of the list that
// has no body (see the end).
const ran = new Set();
// The group running, for what is checked on its behalf.
let running = null;
async function group(name, body) {
  if (!groups.includes(name)) throw new Error(`group ${name} is not in the list`);
  if (ran.has(name)) throw new Error(`group ${name} has two bodies`);
  ran.add(name);
  if (chosen !== 'all' && chosen !== name) return;
  const start = Date.now();
  const before = checks;
  running = name;
  console.log(`${which} ${name}:`);
  await body();
  if (checks === before) check(false, `${name}: the group checked nothing`);
  console.log(`${which} ${name}: done in ${((Date.now() - start) / 1000).toFixed(1)} s`);
}
// The groups name_1, name_2, … of a table's shares, each running
// body(share), its share from 0.
async function sharedgroups(name, body) {
  for (const [share, each] of shared(name, shares[name]).entries()) await group(each, () => body(share));
}
// A function's promise, made at its first call and kept.
const once = (f) => {
  let p;
  return () => (p ??= f());
};

// Bytes that show where each came from: every byte value, the line ends
// and 0x1A among them.
function image(size, seed) {
  const bytes = new Uint8Array(size);
  const next = lcg(seed);
  for (let i = 0; i < size; ++i) {
    const state = next();
    bytes[i] = i % 97 < 4 ? [0x0d, 0x0a, 0x1a, 0xff][i % 97] : state >>> 16;
  }
  return bytes;
}

const work = await fs.mkdtemp(join(tmpdir(), 'trakcut-web-'));
const downloads = join(work, 'downloads');
await fs.mkdir(downloads);

// The tools the page's words and dumps are checked against, where they are
// installed.
const cmp = onpath(['cmp']);
const cat = onpath(['cat']);
const dumper = onpath(['hexdump']);
// hexdump -C of a file (-v: every line, none folded into "*"), a line each.
const hexlines = (path, all) => spawnSync(dumper, [...(all ? ['-v'] : []), '-C', path]).stdout.toString().trimEnd().split('\n');

// The split file names the page gives: at most four bytes of the prefix,
// ending between whole characters (the native Linux tool may cut inside a
// character: its names are bytes, the browser's are text).
function names(prefix) {
  const bytes = new TextEncoder().encode(prefix);
  let length = Math.min(4, bytes.length);
  while (length > 0 && length < bytes.length && (bytes[length] & 0xc0) === 0x80) --length;
  const cut = new TextDecoder().decode(bytes.subarray(0, length));
  return Array.from({ length: trackcount }, (_, n) => `${cut}${two(n)}.p6`);
}

// The prefix the page takes: four bytes at most, between whole characters.
const cutof = (prefix) => names(prefix)[0].slice(0, -5);

// What the native tool makes of an image (name, bytes) with prefix: the 35
// tracks under the page's names, or its message; by the rule where there is
// no native tool.
async function expected(name, bytes, prefix) {
  const folder = await fs.mkdtemp(join(work, 'native-'));
  if (bytes !== null) await fs.writeFile(join(folder, name), bytes);
  const tracks = [];
  if (native === undefined) {
    const whole = ascut(bytes ?? new Uint8Array());
    for (let n = 0; n < trackcount; ++n) tracks.push(trackof(whole, n));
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

// The names of the strip's track buttons, in order.
const strip = (tab) => tab.$$eval('#strip button', (all) => all.map((b) => b.getAttribute('aria-label')));
// What has the focus: its accessible name, else its id; or that property of
// it (its id, the name its link saves as, its text).
const focusname = (tab) => tab.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.id ?? '');
const focused = (tab, key) => tab.evaluate((key) => document.activeElement?.[key], key);

async function emptydownloads() {
  for (const entry of await fs.readdir(downloads)) await fs.rm(join(downloads, entry));
}

// The browser, with a profile of its own, saving into downloads; prefs are
// more of Firefox's preferences.
const browserwith = async (prefs) => launch(webdir, which, { downloads, profile: await fs.mkdtemp(join(work, 'profile-')), prefs });
const browser = await browserwith();

// How many saves the browser began: Chromium saves a name again over the
// file it saved before, so there its own count of saves is asked.
let begun = 0;
if (which === 'chromium') {
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
  session.on('Browser.downloadWillBegin', () => {
    begun += 1;
  });
}
const saves = async (since) => (which === 'chromium' ? begun - since : (await fs.readdir(downloads)).length);

// From a file, and from a static server on this machine, as from any host:
// the one server, started when first asked for and stopped at the end.
const fileurl = pathToFileURL(page).href;
const html = await fs.readFile(page);
let server = null;
// The requests it answered: each a visit's page.
let answered = 0;
const served = once(async () => {
  server = createServer((request, response) => {
    answered += 1;
    response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    response.end(html);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return `http://127.0.0.1:${server.address().port}/trakcut.html`;
});
// The page's address from a file or from the server (from: file or http),
// and how a check says the second.
const address = async (from) => (from === 'http' ? served() : fileurl);
const over = (from) => (from === 'http' ? ' (http)' : '');

// A page at url, with every request after the page itself (but for the
// data: and blob: URLs it makes itself) counted, every
// console line kept and every refusal of its Content-Security-Policy noted.
// before runs in the page ahead of its own script.
async function open({ url = fileurl, width = 1280, height = 800, before, on = browser } = {}) {
  const tab = await on.newPage();
  // An older Firefox (Debian 12's 140) sizes the viewport but knows no
  // screen orientation, which puppeteer sets beside it.
  await tab.setViewport({ width, height }).catch((error) => {
    if (!/setScreenOrientationOverride/.test(error.message)) throw error;
  });
  const requests = [];
  tab.on('request', (request) => {
    if (request.url() !== url && !/^(data|blob):/.test(request.url())) requests.push(request.url());
  });
  const console = [];
  tab.on('console', (message) => console.push(message.text()));
  const errors = [];
  tab.on('pageerror', (error) => errors.push(error.message ?? String(error)));
  await tab.evaluateOnNewDocument(() => {
    window.refused = [];
    window.errors = [];
    document.addEventListener('securitypolicyviolation', (event) => window.refused.push(event.violatedDirective));
    window.addEventListener('error', (event) => window.errors.push(`error: ${event.message}`));
    window.addEventListener('unhandledrejection', (event) => window.errors.push(`unhandled rejection: ${event.reason?.message ?? event.reason}`));
  });
  if (before) await tab.evaluateOnNewDocument(before);
  await tab.goto(url);
  return { tab, requests, console, errors };
}

// One visit for what: the downloads emptied, the page opened (how: open's
// options), body(tab, what) run, the visit checked clean (unless clean is
// false) and closed; what body returned.
async function visiting(what, body, { clean = true, ...how } = {}) {
  await emptydownloads();
  const visit = await open(how);
  const result = await body(visit.tab, what);
  if (clean) await checkclean(visit, what);
  await visit.tab.close();
  return result;
}

// The errors the page let through since it was opened: none may be.
const uncaught = async (visit) => [...visit.errors, ...(await visit.tab.evaluate(() => window.errors))];

// What every visit must hold: no request, no refusal by the page's own
// policy (so its styles apply), no line of the WASI shim's debugging.
async function checkclean(visit, what) {
  const { tab, requests, console } = visit;
  const errors = await uncaught(visit);
  check(errors.length === 0, `${what}: no uncaught error in the page (${errors.join('; ') || 'none'})`);
  const words = (await plaintext(tab)).match(jargon);
  check(words === null, `${what}: no command line's jargon in the plain text (${words?.[0] ?? 'none'})`);
  const refused = await tab.evaluate(() => window.refused);
  const styled = await tab.evaluate(() => getComputedStyle(document.querySelector('main')).maxWidth !== 'none');
  check(requests.length === 0, `${what}: ${requests.length} network requests ${requests.join(' ')}`);
  check(refused.length === 0 && styled, `${what}: styles and script allowed by the page's policy (${refused.join(', ') || 'nothing refused'})`);
  const debug = console.filter((line) => line.includes('wasi:'));
  check(debug.length === 0, `${what}: ${debug.length} "wasi:" lines on the console`);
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
// Clicks the button of that name.
const press = async (tab, name) => (await control(tab, name, 'button')).click();

// Types text into a text box in place of what it holds; into "Prefix".
async function fill(tab, box, text) {
  await box.focus();
  await tab.keyboard.down('Control');
  await tab.keyboard.press('a');
  await tab.keyboard.up('Control');
  await tab.keyboard.press('Backspace');
  if (text !== '') await tab.keyboard.type(text);
}
const typeprefix = async (tab, text) => fill(tab, await control(tab, 'Prefix', 'textbox'), text);

const text = (tab, selector) => tab.$eval(selector, (e) => e.textContent);
// The refusals in an alert, each a plain sentence and, where the cutter
// said something, its own line in the details box beneath it.
const lines = (tab, selector) =>
  tab.$eval(selector, (e) =>
    Array.from(e.querySelectorAll('.plain'), (p) => {
      const next = p.nextElementSibling;
      return { plain: p.textContent, said: next?.tagName === 'DETAILS' ? next.querySelector('.said')?.textContent : undefined };
    }),
  );
const pause = (ms) => new Promise((done) => setTimeout(done, ms));

// Asks the page, every 100 ms, for test(...args) (a function, evaluated by
// the driver, never by eval in the page) until it is true; throws, naming
// what it waited for, after timeout ms.
async function until(tab, what, test, args = [], timeout = 15000) {
  for (const start = Date.now(); ; await pause(100)) {
    if (await tab.evaluate(test, ...args)) return;
    if (Date.now() - start > timeout) throw new Error(`waited ${timeout / 1000} s for ${what}`);
  }
}
// Whether a wait (until's promise) came to pass in time.
const came = (wait) =>
  wait.then(
    () => true,
    () => false,
  );
// The words in the element of that selector, once there are any.
const nonempty = async (tab, selector) => {
  await until(tab, `words in ${selector}`, (s) => document.querySelector(s).textContent !== '', [selector]);
  return text(tab, selector);
};

// The words a person reads, but for the cutter's own lines (in details
// boxes) and the dumps: none of the command line's jargon.
const jargon = /dskfile|spltfile|0xFF|invalid zip data|\bcat |GAME\?\?/;
const plaintext = (tab) =>
  tab.evaluate(() => {
    const copy = document.body.cloneNode(true);
    for (const hidden of copy.querySelectorAll('details, pre, script, noscript')) hidden.remove();
    return copy.textContent;
  });

const looked = (tab) => nonempty(tab, '#look');

// Picks files (paths) for the file input of that name, and waits for the
// page's look at them: at the image, or at what it is compared with.
const looks = { 'Disk image': '#look', 'Compare with': '#comparelook' };
async function pick(tab, name, paths) {
  await (await control(tab, name, 'button')).uploadFile(...paths);
  if (looks[name] !== undefined) await nonempty(tab, looks[name]);
}
// One image under "Disk image", compared with others.
async function compared(tab, path, others) {
  await pick(tab, 'Disk image', [path]);
  await pick(tab, 'Compare with', others);
}
// Drags files (name and bytes) onto the element of that selector, the nth
// of them: a drop, or a dragover (of some text, where there are no files);
// whether the page then lights its outline.
const drag = (tab, type, selector, files, nth = 0) =>
  tab.evaluate(
    (type, selector, nth, files) => {
      const data = new DataTransfer();
      for (const [name, bytes] of files) data.items.add(new File([new Uint8Array(bytes)], name));
      if (files.length === 0) data.setData('text/plain', 'some text');
      document.querySelectorAll(selector)[nth].dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data }));
      return document.body.classList.contains('drop');
    },
    type,
    selector,
    nth,
    files.map(([name, bytes]) => [name, Array.from(bytes)]),
  );
// The list of the images dropped, each one's line, once there is one.
async function dropped(tab) {
  await until(tab, 'a list of the images dropped', () => document.querySelectorAll('#look li').length > 0).catch(() => {});
  return tab.$$eval('#look li', (all) => all.map((li) => li.textContent));
}
// The refusal of a track's replacement, once said, or null.
async function patchalert(tab) {
  await nonempty(tab, '#patchalert');
  return tab.$eval('#patchalert [role=alert]', (e) => e.textContent).catch(() => null);
}
// A screenshot of the tab, SHOTS/BROWSER-NAME.png.
async function shot(tab, name, fullPage = false) {
  await fs.mkdir(shots, { recursive: true });
  await tab.screenshot({ path: join(shots, `${which}-${name}.png`), fullPage });
}

// Waits for an alert, and checks that nothing at all was offered or saved.
async function refused(tab, selector, what) {
  await nonempty(tab, selector).catch(() => {});
  await pause(500);
  const offered = await tab.$$eval('a[download]', (links) => links.length);
  check(offered === 0 && (await fs.readdir(downloads)).length === 0, `${what}: nothing offered or saved`);
  return lines(tab, selector);
}

// The file saved as name, and that it is the only one; its bytes or null.
async function savedonly(name, what) {
  const bytes = await saved(name);
  const all = await fs.readdir(downloads);
  check(bytes !== null && all.length === 1, `${what}: ${name} saved${all.length > 1 ? `, among ${all.join(', ')}` : ''}`);
  return bytes;
}

// Checks a saved zip of tracks against files (name -> bytes) expected.
function samezip(zip, files, what) {
  const got = unzipSync(zip);
  const names = Object.keys(got).sort();
  const wantnames = Object.keys(files).sort();
  check(alike(names, wantnames), `${what}: names ${names[0]} … ${names.at(-1)} (${names.length})`);
  const same = wantnames.every((n) => got[n] && equal(got[n], files[n]));
  check(same, `${what}: all ${wantnames.length} files byte for byte as the native tool's`);
  check(unflagged(zip).length === 0, `${what}: names outside ASCII flagged UTF-8`);
}

// A zip of one entry of size zero bytes, deflated a MiB at a time (about
// a thousandth of its size), made once.
const huge = new Map();
function hugezip(name, size) {
  if (!huge.has(size)) {
    const parts = [];
    const zip = new Zip((error, data) => {
      if (error) throw error;
      parts.push(data);
    });
    const entry = new ZipDeflate(name, { level: 6 });
    zip.add(entry);
    const mib = new Uint8Array(2 ** 20);
    for (let at = 0; at < size; at += mib.length) entry.push(mib, at + mib.length >= size);
    zip.end();
    huge.set(size, Buffer.concat(parts));
  }
  return huge.get(size);
}

// Writes bytes at path, or a sparse file of that size beginning with them.
async function writeimage(path, bytes, sparse) {
  const handle = await fs.open(path, 'w');
  await handle.write(bytes, 0, bytes.length, 0);
  if (sparse) await handle.truncate(sparse);
  await handle.close();
}

// Writes images (name -> bytes) each in a folder of its own, for names
// that may repeat; their paths.
async function images(list) {
  const paths = [];
  for (const [name, bytes] of list) {
    const folder = await fs.mkdtemp(join(work, 'image-'));
    paths.push(join(folder, name));
    await fs.writeFile(paths.at(-1), bytes);
  }
  return paths;
}

// One case: picks file (or none), checks the page's look at it, sets the
// prefix unless it is undefined, cuts, and checks what came of it against
// the native tool; or, for a refusal, the exact plain sentence and the
// cutter's own line beneath it (none where the page refuses by itself).
async function cutcase(url, c) {
  const what = `${c.name} (${url.slice(0, 4)})`;
  await emptydownloads();
  const visit = await open({ url, before: c.before });
  const { tab } = visit;
  let path = null;
  // The image the tool is given: the file, or the one inside a zip.
  const inner = (c.zipped ?? c.file)?.split('/').pop();
  // The file as written, and as written again after the choice.
  const written = (bytes) =>
    c.zip !== undefined
      ? c.zip
      : c.huge !== undefined
      ? hugezip(c.zipped, c.huge)
      : c.entries !== undefined
        ? zipSync(c.entries)
        : c.zipped === undefined
          ? bytes
          : zipSync({ [c.zipped]: bytes }, { level: c.level ?? 6 });
  if (c.file !== undefined) {
    const folder = await fs.mkdtemp(join(work, 'case-'));
    path = join(folder, c.file);
    if (c.folder) await fs.mkdir(path);
    else await writeimage(path, written(c.bytes), c.sparse);
    try {
      await pick(tab, 'Disk image', [path]);
    } catch (error) {
      // Firefox's driver refuses to give a folder to a file input.
      if (!c.folder) throw error;
      console.log(`${what}: skipped, this driver can't pick a folder (${error.message.split('\n')[0].slice(0, 100)})`);
      await tab.close();
      return;
    }
  } else {
    const names = await text(tab, '#names');
    check(names === '', `${what}: no names shown before an image is chosen (${JSON.stringify(names)})`);
  }
  if (c.look !== undefined) {
    const look = await text(tab, '#look');
    check(c.look.test(look), `${what}: the look says ${JSON.stringify(look)}`);
  }
  if (c.set !== undefined)
    await tab.$eval(
      '#prefix',
      (box, value) => {
        box.value = value;
        box.dispatchEvent(new Event('input'));
      },
      c.set,
    );
  else if (c.prefix !== undefined) await typeprefix(tab, c.prefix);
  const prefix = await tab.$eval('#prefix', (e) => e.value);
  if (c.names !== undefined) check((await text(tab, '#names')) === c.names, `${what}: the names line says ${JSON.stringify(await text(tab, '#names'))}`);
  // What a browser can't read once it was chosen: a file gone, cut short,
  // written again (of another size, or of the same size, which Firefox
  // reads without a word).
  if (c.after === 'delete') await fs.rm(path);
  if (c.after === 'truncate') await fs.truncate(path, 0);
  if (c.after === 'rewrite' || c.after === 'redump') {
    await fs.writeFile(path, c.after === 'rewrite' ? image(1000, 9) : written(image(c.bytes.length, 9)));
    const later = new Date(Date.now() + 60000);
    await fs.utimes(path, later, later);
  }
  await press(tab, 'Cut into tracks');
  const sized = c.sparse ? c.bytes : c.bytes?.subarray(0, imagebytes);
  if (c.plain !== undefined) {
    const said = await refused(tab, '[role=alert]', what);
    check(said.length === 1 && said[0].plain === c.plain, `${what}: the alert says ${JSON.stringify(said[0]?.plain)}`);
    check(said[0]?.said === c.said, `${what}: the cutter's own line beneath it ${JSON.stringify(said[0]?.said)}`);
    const focus = await focused(tab, 'id');
    check(focus === 'alert', `${what}: the focus moves to the refusal (${focus})`);
  } else {
    const want = await expected(inner ?? '', c.file === undefined ? null : sized, prefix);
    const zip = await savedonly(c.zipname, what);
    const shown = await text(tab, '[role=status]');
    const link = await tab.$eval('a[download]', (a) => a.download).catch(() => null);
    check(shown.includes(` ${c.zipname}`) && link === c.zipname, `${what}: the page shows the name saved: ${JSON.stringify(shown)}`);
    check((await text(tab, '[role=alert]')) === '', `${what}: no alert`);
    const focus = await focused(tab, 'download');
    check(focus === c.zipname, `${what}: the focus moves to the zip's link (${focus})`);
    if (zip !== null) {
      samezip(zip, want.files, what);
      if (c.unzip) await unzipped(zip, c.unzip, what);
    }
  }
  await checkclean(visit, what);
  await tab.close();
  if (path !== null) await fs.rm(path, { force: true, recursive: true });
}

// What Debian's unzip (and bsdtar, where it is installed) makes of a saved
// zip: the names as UTF-8 and the files of mode 0644.
async function unzipped(zip, name, what) {
  const file = join(work, 'unzip.zip');
  await fs.writeFile(file, zip);
  const env = { ...process.env, LC_ALL: 'C.UTF-8' };
  for (const [tool, names, modes, pkg] of [
    ['unzip', ['-l'], 'zipinfo', 'unzip'],
    ['bsdtar', ['-tf'], 'bsdtar', 'libarchive-tools'],
  ]) {
    const lister = onpath([tool]);
    const moder = onpath([modes]);
    if (lister === null || moder === null) {
      console.log(`${what}: ${tool}'s listing skipped: install ${pkg}`);
      continue;
    }
    const listing = spawnSync(lister, [...names, file], { env }).stdout.toString();
    check(new RegExp(`(^| )${name}\n`, 'm').test(listing), `${what}: ${tool} ${names.join(' ')} shows ${name}`);
    const lines = spawnSync(moder, modes === 'bsdtar' ? ['-tvf', file] : [file], { env })
      .stdout.toString()
      .split('\n')
      .filter((line) => /\.p6$/.test(line));
    check(lines.length === trackcount && lines.every((line) => line.startsWith('-rw-r--r--')), `${what}: ${modes} shows ${lines.length} files of mode -rw-r--r--`);
  }
}

const game = image(imagebytes, 1);
// An image that holds the signatures of a zip's records, as a disk holding
// a zip file does.
const signed = zips.image(imagebytes, 11, true);
// A copy of bytes with the bytes at each offset of at changed.
const changed = (bytes, at) =>
  copyof(bytes, (copy) => {
    for (const i of at) copy[i] ^= 0x5a;
  });
// The table of cases, in four parts, each a group of its own from a file
// and from a server: sizes, names, prefixes typed, refusals.
const sizecases = [
  { name: 'main_path', file: 'GAME.DSK', bytes: game, zipname: 'GAME-tracks.zip', look: /^143,360 bytes: a full image\.$/ },
  { name: 'short_image', file: 'SHORT.DSK', bytes: image(5000, 2), zipname: 'SHOR-tracks.zip', look: /^5,000 bytes: short, so tracks 02–34 come out blank and the end of track 01 is padded with blank bytes\./ },
  { name: 'short_by_a_few_bytes', file: 'NEAR.DSK', bytes: game.subarray(0, imagebytes - 10), zipname: 'NEAR-tracks.zip', look: /^143,350 bytes: short, so the end of track 34 is padded with blank bytes\.$/ },
  { name: 'ten_thousand_bytes', file: 'TEN.DSK', bytes: image(10000, 3), zipname: 'TEN-tracks.zip', look: /^10,000 bytes: short, .* another kind of file\.$/ },
  { name: 'empty_image', file: 'EMPTY.DSK', bytes: new Uint8Array(), zipname: 'EMPT-tracks.zip', look: /^0 bytes: empty, so all 35 tracks come out blank\.$/ },
  { name: 'blank_image', file: 'BLANK.DSK', bytes: new Uint8Array(imagebytes).fill(0xff), zipname: 'BLAN-tracks.zip', look: /^143,360 bytes: a blank image, with nothing on it, so all 35 tracks come out blank\.$/ },
  { name: 'header_in_front', file: 'HEAD.DSK', bytes: image(imagebytes + 64, 4), zipname: 'HEAD-tracks.zip', look: /a 64-byte header in front: every track would come out shifted by 64 bytes\./ },
  { name: 'header_of_one_byte', file: 'ONE.DSK', bytes: image(imagebytes + 1, 4), zipname: 'ONE-tracks.zip', look: /a 1-byte header in front: every track would come out shifted by 1 byte\.$/ },
  { name: 'gzip_file', file: 'GAME.DSK.gz', bytes: Uint8Array.from(image(imagebytes, 5), (b, i) => (i < 2 ? [0x1f, 0x8b][i] : b)), zipname: 'GAME-tracks.zip', look: /^143,360 bytes: a full image\. This looks like a gzip file, not a disk image: unpack it first\.$/ },
  { name: 'sparse_8_gib_image', file: 'BIG.DSK', bytes: game, sparse: 8 * 2 ** 30, zipname: 'BIG-tracks.zip', look: /^8,589,934,592 bytes: longer than an image, so only the first 143,360 bytes are used\. This is far bigger/ },
  { name: 'zipped_image', file: 'Game Disk.zip', zipped: 'Game.dsk', bytes: game, zipname: 'Game-tracks.zip', look: /^Game Disk\.zip holds Game\.dsk: 143,360 bytes: a full image\.$/ },
  // A zip is known by its signature, not by its name.
  { name: 'zip_not_named_zip', file: 'GAME.DSK', zipped: 'Inner.dsk', bytes: game, zipname: 'Inne-tracks.zip', look: /^GAME\.DSK holds Inner\.dsk: 143,360 bytes: a full image\.$/ },
  // A zip as a Mac or a person makes it: the extra files and the text
  // beside the image are left out, named in one line; a zip inside is
  // left out with a word.
  {
    name: 'zip_with_extras',
    file: 'Disk.zip',
    zipped: 'disk/Game.dsk',
    entries: {
      'disk/Game.dsk': game,
      'disk/README.txt': new TextEncoder().encode('read me'),
      'disk/.DS_Store': new Uint8Array(10),
      '__MACOSX/disk/._Game.dsk': new Uint8Array(10),
      'disk/': new Uint8Array(),
      'disk/more.zip': zipSync({ 'Other.dsk': game }),
    },
    bytes: game,
    zipname: 'Game-tracks.zip',
    look: /^Disk\.zip holds Game\.dsk: 143,360 bytes: a full image\.Left out of Disk\.zip, as not disk images: disk\/README\.txt, disk\/\.DS_Store, __MACOSX \(the Mac's extra files\)\.disk\/more\.zip is a zip inside the zip, and was left out: unpack it first, then choose what it holds\.$/,
  },
  // An entry of 1 GiB in a zip of 1 MB: only its first 143,360 bytes are
  // inflated, but its size is told.
  { name: 'zip_entry_of_1_gib', file: 'Huge.zip', zipped: 'Huge.dsk', huge: 2 ** 30, bytes: new Uint8Array(imagebytes), zipname: 'Huge-tracks.zip', look: /^Huge\.zip holds Huge\.dsk: 1,073,741,824 bytes: longer than an image, so only the first 143,360 bytes are used\. This is far bigger.* Only the image's first 143,360 bytes were read: its size is the zip's word, and the rest is not checked\.$/ },
  // An image with 128 bytes after it, told from one with 128 in front.
  {
    name: 'trailer_of_128_bytes',
    file: 'TAIL.DSK',
    bytes: new Uint8Array([...diskfs.makedisk(40).image, ...new Uint8Array(128).fill(7)]),
    zipname: 'TAIL-tracks.zip',
    look: /^143,488 bytes: longer than an image, so only the first 143,360 bytes are used\. This looks like an image with a trailer of 128 bytes after the image, which the cut leaves out\.$/,
  },
  // Zips that unzip reads whole, and the page as it does: an image holding
  // zip signatures, its sizes in a data descriptor after the data (as
  // written to a pipe), stored or deflated; a local header that names the
  // entry otherwise than the central directory, which is the one read.
  ...[false, true].map((deflate) => ({
    name: `zip_streamed_${deflate ? 'deflated' : 'stored'}_with_signatures_inside`,
    file: 'Disk.zip',
    zipped: 'Game.dsk',
    zip: zips.streamedzip([['Game.dsk', signed]], deflate),
    bytes: signed,
    zipname: 'Game-tracks.zip',
    look: /^Disk\.zip holds Game\.dsk: 143,360 bytes: a full image\.$/,
  })),
  {
    name: 'zip_local_header_named_otherwise',
    file: 'Disk.zip',
    zipped: 'Game.dsk',
    zip: zips.bent(zipSync({ 'Game.dsk': signed }, { level: 0 }), (view, bytes) => {
      bytes[30] = 0x58;
    }),
    bytes: signed,
    zipname: 'Game-tracks.zip',
    look: /^Disk\.zip holds Game\.dsk: 143,360 bytes: a full image\.$/,
  },
];
// A zip of image (an image holding zip signatures) with each edit made to
// its one entry's headers or data: a flag, its sizes, a byte.
const edited = (level, ...edits) => {
  const zip = zipSync({ 'Game.dsk': signed }, { level });
  const local = 0;
  const central = zips.records(zip, zips.centralsig).at(-1);
  return zips.bent(zip, ...edits.map((edit) => (view, bytes) => edit(view, bytes, local, central)));
};
const encrypted = (view, bytes, local, central) => {
  view.setUint16(local + 6, view.getUint16(local + 6, true) | 1, true);
  view.setUint16(central + 8, view.getUint16(central + 8, true) | 1, true);
};
const flipped = (view, bytes, local) => {
  bytes[local + 30 + 8 + 2000] ^= 0x55;
};
const saysatrack = (view, bytes, local, central) => {
  view.setUint32(local + 22, tracksize, true);
  view.setUint32(central + 24, tracksize, true);
};
const manyentries = (count) => zipSync(Object.fromEntries(Array.from({ length: count }, (_, i) => [`T${i}.dsk`, new Uint8Array(0)])));
const twicezip = () =>
  zips.bent(zipSync({ 'A.dsk': game, 'B.dsk': game }, { level: 0 }), (view, bytes) => {
    for (const at of [zips.records(bytes, zips.localsig).at(-1) + 30, zips.records(bytes, zips.centralsig).at(-1) + 46]) bytes[at] = 0x41;
  });
const damaged = 'is damaged:';
const fixzip = 'Make the zip again, or take the file from another copy.';
const zipcases = [
  { name: 'zip_entry_locked', file: 'Disk.zip', zip: edited(0, encrypted), bytes: signed, plain: "Game.dsk in Disk.zip is locked with a password, which the page can't open: unpack it with the password first, then choose what it holds." },
  { name: 'zip_stored_entry_of_a_bad_checksum', file: 'Disk.zip', zip: edited(0, flipped), bytes: signed, plain: `Game.dsk in Disk.zip ${damaged} its bytes don't match the checksum the zip keeps for them. ${fixzip}` },
  { name: 'zip_entry_longer_than_its_headers_say', file: 'Disk.zip', zip: edited(6, saysatrack), bytes: signed, plain: `Game.dsk in Disk.zip ${damaged} it holds another number of bytes than the zip says. ${fixzip}` },
  { name: 'zip_of_a_name_twice', file: 'Disk.zip', zip: twicezip(), bytes: game, plain: "Disk.zip holds A.dsk twice, so which one is meant can't be told: make the zip again with each file once." },
  { name: 'zip_of_65535_entries', file: 'Many.zip', zip: manyentries(65535), bytes: game, plain: 'Many.zip holds 65,535 files, more than the 250 the page can hold at once: choose fewer, or unpack the zip and choose them in parts.' },
];
const namecases = [
  { name: 'prefix_latin', file: 'Äbc.dsk', bytes: game, zipname: 'Äbc-tracks.zip', unzip: 'Äbc00.p6' },
  { name: 'prefix_japanese', file: '日本語.dsk', bytes: game, zipname: '日-tracks.zip' },
  { name: 'prefix_cut_2_bytes_into_a_character', file: 'abゲーム.dsk', bytes: game, zipname: 'ab-tracks.zip' },
  { name: 'prefix_cut_3_bytes_into_a_character', file: 'a😀.dsk', bytes: game, zipname: 'a-tracks.zip' },
  { name: 'prefix_up_to_the_first_dot', file: 'A.B.DSK', bytes: game, zipname: 'A-tracks.zip', names: 'Makes "A00.p6", "A01.p6", … "A34.p6"' },
  { name: 'name_of_ten_cjk_characters', file: '一二三四五六七八九十.dsk', bytes: game, zipname: '一-tracks.zip' },
];
const prefixcases = [
  { name: 'prefix_typed', file: 'GAME.DSK', bytes: game, prefix: 'DISKIMAGE', zipname: 'DISK-tracks.zip', names: 'Makes "DISK00.p6", "DISK01.p6", … "DISK34.p6"' },
  { name: 'prefix_empty', file: 'GAME.DSK', bytes: game, prefix: '', zipname: 'tracks.zip', names: 'Makes "00.p6", "01.p6", … "34.p6"' },
  // The spaces show in the names line; the zip's own name is made safe.
  { name: 'prefix_of_a_space_in_front', file: 'GAME.DSK', bytes: game, prefix: ' a', zipname: 'a-tracks.zip', names: 'Makes " a00.p6", " a01.p6", … " a34.p6"' },
  { name: 'prefix_of_a_device_name', file: 'GAME.DSK', bytes: game, prefix: 'CON', zipname: 'CON-tracks.zip' },
];

// Every refusal of the cut: what is given, the exact plain sentence, and
// the cutter's own line beneath it (none where the page refuses a prefix
// by itself, before the cutter runs).
const cannot = "a file name can't hold on every computer: leave it out of the prefix.";
const ends = 'which some computers drop from a file name or hide: leave it out, or put a letter or digit after it.';
const again = 'it may have been moved, changed or deleted since you chose it. Choose it again.';
const refusalcases = [
  { name: 'no_image', plain: 'No disk image is chosen yet: choose one with "Disk image" above, or drop it on this page.', said: "trakcut: Can't open dskfile ''" },
  { name: 'split_name_is_image', file: 'GAME03.p6', bytes: game, plain: 'One of the track names, GAME03.p6, is the name of the image itself: change the prefix.', said: "trakcut: Can't overwrite dskfile with spltfile 'GAME03.p6'" },
  { name: 'deleted_after_choice', file: 'GONE.DSK', bytes: game, after: 'delete', plain: `The browser could not read GONE.DSK: ${again}`, said: "trakcut: Can't read dskfile 'GONE.DSK'" },
  { name: 'truncated_after_choice', file: 'CUT.DSK', bytes: game, after: 'truncate', plain: `The browser could not read CUT.DSK: ${again}`, said: "trakcut: Can't read dskfile 'CUT.DSK'" },
  { name: 'rewritten_after_choice', file: 'NEW.DSK', bytes: game, after: 'rewrite', plain: `The browser could not read NEW.DSK: ${again}`, said: "trakcut: Can't read dskfile 'NEW.DSK'" },
  { name: 'written_again_after_choice', file: 'DUMP.DSK', bytes: game, after: 'redump', plain: `The browser could not read DUMP.DSK: ${again}`, said: "trakcut: Can't read dskfile 'DUMP.DSK'" },
  // A zip written again after the choice, to the same size: its image is
  // not taken from the new bytes.
  { name: 'zip_written_again_after_choice', file: 'Disk.zip', zipped: 'Game.dsk', level: 0, bytes: game, after: 'redump', plain: `The browser could not read Disk.zip: ${again}`, said: "trakcut: Can't read dskfile 'Disk.zip'" },
  { name: 'folder_chosen', file: 'Disks', folder: true, plain: "Disks can't be read as a file. If it is a folder, choose the files inside it, or drop the folder on this page.", said: "trakcut: Can't read dskfile 'Disks'" },
  { name: 'no_webassembly', file: 'GAME.DSK', bytes: game, before: () => delete globalThis.WebAssembly, plain: "This browser can't run the page's cutter (it has WebAssembly turned off or lacks it): use another browser, or turn WebAssembly on.", said: 'trakcut: WebAssembly is not defined' },
  { name: 'zip_that_is_empty', file: 'Empty.zip', entries: {}, bytes: game, plain: 'Empty.zip is a zip with no disk image in it.' },
  { name: 'zip_of_text_alone', file: 'Notes.zip', entries: { 'README.txt': new Uint8Array(5) }, bytes: game, plain: 'Notes.zip is a zip with no disk image in it.' },
  { name: 'zip_cut_short', file: 'Short.zip', bytes: zipSync({ 'Game.dsk': game }).subarray(0, 3000), plain: 'Short.zip looks like a zip, but it can\'t be unpacked: it may be damaged or cut short. Make the zip again, or unpack it first.' },
  { name: 'prefix_names_a_folder', file: 'GAME.DSK', bytes: game, prefix: 'a/b', plain: `The prefix holds "/", which ${cannot}` },
  { name: 'prefix_of_a_slash', file: 'GAME.DSK', bytes: game, prefix: '/', plain: `The prefix holds "/", which ${cannot}` },
  { name: 'prefix_from_the_root', file: 'GAME.DSK', bytes: game, prefix: '/a', plain: `The prefix holds "/", which ${cannot}` },
  { name: 'prefix_of_two_slashes', file: 'GAME.DSK', bytes: game, prefix: '//', plain: `The prefix holds "/", which ${cannot}` },
  { name: 'prefix_of_this_folder', file: 'GAME.DSK', bytes: game, prefix: './x', plain: `The prefix holds "/", which ${cannot}` },
  { name: 'prefix_of_a_colon', file: 'GAME.DSK', bytes: game, prefix: 'a:b', plain: `The prefix holds ":", which ${cannot}` },
  { name: 'prefix_of_a_backslash', file: 'GAME.DSK', bytes: game, prefix: 'a\\b', plain: `The prefix holds "\\", which ${cannot}` },
  { name: 'prefix_of_angle_brackets', file: 'GAME.DSK', bytes: game, prefix: '<b>x', plain: `The prefix holds "<", which ${cannot}` },
  { name: 'prefix_of_wildcards', file: 'GAME.DSK', bytes: game, prefix: 'a?*', plain: `The prefix holds "?", which ${cannot}` },
  { name: 'prefix_of_a_tab', file: 'GAME.DSK', bytes: game, set: 'a\tb', plain: `The prefix holds a tab, which ${cannot}` },
  { name: 'prefix_of_a_control_character', file: 'GAME.DSK', bytes: game, set: 'a\u0001', plain: `The prefix holds an invisible control character (U+0001), which ${cannot}` },
  { name: 'prefix_of_one_space', file: 'GAME.DSK', bytes: game, prefix: ' ', plain: `The prefix ends in a space, ${ends}` },
  { name: 'prefix_of_spaces', file: 'GAME.DSK', bytes: game, prefix: '    ', plain: `The prefix ends in a space, ${ends}` },
  { name: 'prefix_of_two_dots', file: 'GAME.DSK', bytes: game, prefix: '..', plain: `The prefix ends in a dot, ${ends}` },
  { name: 'prefix_of_a_direction_mark', file: 'GAME.DSK', bytes: game, prefix: '\u202eab', plain: `The prefix holds an invisible formatting character (U+202E), which ${cannot}` },
  { name: 'image_named_with_a_colon', file: 'a:b.dsk', bytes: game, plain: `The prefix holds ":", which ${cannot}` },
];


// The refusals' table runs as two groups: the prefixes the page refuses by
// itself, and the rest.
const refusedprefix = (c) => c.name.startsWith('prefix_');
const cases = {
  sizes: sizecases,
  names: namecases,
  prefixes: prefixcases,
  refusals: [...refusalcases.filter((c) => !refusedprefix(c)), ...zipcases],
  prefix_refusals: refusalcases.filter(refusedprefix),
};
// Each table's share k of count as the group of that name.
const shareof = (list, k, count) => list.filter((item) => shareofkey(keyof(item), count) === k);
const tablegroups = (from) =>
  Object.entries(cases).flatMap(([part, list]) => {
    const count = shares[part] ?? 1;
    return shared(`cut_${from}_${part}`, count).map((name, k) => [name, shareof(list, k, count)]);
  });

for (const from of ['file', 'http'])
  for (const [name, list] of tablegroups(from))
    await group(name, async () => {
      const url = await address(from);
      const before = answered;
      for (const c of list) await cutcase(url, c);
      if (from === 'http') check(answered - before === list.length, `${name}: each case's page came from the server (${answered - before} of ${list.length})`);
    });

// In one tab: a refusal, then a good cut clears it; editing the prefix then
// withdraws the zip cut with the old one.
await group('one_tab', () =>
  visiting('one tab', async (tab, what) => {
    await press(tab, 'Cut into tracks');
    await refused(tab, '[role=alert]', `${what}, no image`);
    await pick(tab, 'Disk image', await images([['GAME.DSK', game]]));
    check((await text(tab, '[role=alert]')) === '', `${what}: choosing an image clears the alert`);
    await typeprefix(tab, 'a/b');
    await press(tab, 'Cut into tracks');
    await refused(tab, '[role=alert]', `${what}, prefix a/b`);
    await typeprefix(tab, 'GAME');
    await press(tab, 'Cut into tracks');
    const zip = await savedonly('GAME-tracks.zip', what);
    check((await text(tab, '[role=alert]')) === '', `${what}: a good cut leaves no alert of an earlier one`);
    await fs.copyFile(join(downloads, 'GAME-tracks.zip'), join(work, 'made.zip')).catch(() => {});
    await typeprefix(tab, 'GAMEX');
    const left = await tab.$$eval('a[download]', (links) => links.map((a) => a.textContent));
    check(left.length === 0 && zip !== null, `${what}: editing the prefix withdraws the zip of the old one (${left.join(', ') || 'no link'})`);
  }),
);

// One cut at a time: the button is off while a cut runs, a double click is
// one cut, the prefix is read at the click, and a new choice during the
// cut saves nothing.
await group('one_cut', async () => {
  const [full] = await images([['GAME.DSK', game]]);
  await visiting(
    'one cut at a time',
    async (tab, what) => {
      await pick(tab, 'Disk image', [full]);
      const button = await control(tab, 'Cut into tracks', 'button');
      let since = begun;
      await button.click({ count: 2 });
      await savedonly('GAME-tracks.zip', `${what}, double click`);
      await pause(1000);
      check((await saves(since)) === 1, `${what}: a double click saves one zip (${await saves(since)} saved)`);
      // A slow double click: the first cut is over by the second click, which
      // (its detail 2) starts nothing. Firefox's driver gives no click count,
      // so there the second click is the event itself.
      await emptydownloads();
      await button.scrollIntoView();
      const box = await button.boundingBox();
      await tab.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      since = begun;
      await tab.mouse.down({ clickCount: 1 });
      await tab.mouse.up({ clickCount: 1 });
      await savedonly('GAME-tracks.zip', `${what}, slow double click`);
      if (which === 'chromium') {
        await tab.mouse.down({ clickCount: 2 });
        await tab.mouse.up({ clickCount: 2 });
      } else {
        await button.evaluate((b) => b.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, detail: 2 })));
      }
      await pause(1000);
      check((await saves(since)) === 1, `${what}: a slow double click saves one zip (${await saves(since)} saved)`);
      await emptydownloads();
      // Clicked, then at once the prefix edited: the zip has the prefix of the
      // click, and the button was off in between.
      const off = await tab.evaluate(() => {
        document.querySelector('button[type=submit]').click();
        const disabled = document.querySelector('button[type=submit]').disabled;
        const box = document.getElementById('prefix');
        box.value = 'ZZZZ';
        box.dispatchEvent(new Event('input'));
        return disabled;
      });
      check(off, `${what}: the button is disabled while the cut runs`);
      await savedonly('GAME-tracks.zip', `${what}, prefix edited during the cut`);
      await emptydownloads();
      await typeprefix(tab, 'GAME');
      // Clicked, then at once another image chosen.
      await tab.evaluate(() => {
        document.querySelector('button[type=submit]').click();
        const data = new DataTransfer();
        data.items.add(new File([new Uint8Array(100)], 'OTHER.DSK'));
        const input = document.getElementById('image');
        input.files = data.files;
        input.dispatchEvent(new Event('change'));
      });
      await pause(1500);
      const late = await fs.readdir(downloads);
      const status = await text(tab, '[role=status]');
      check(late.length === 0 && status === '', `${what}: a new choice during the cut saves nothing (${late.join(', ') || 'nothing saved'}, status ${JSON.stringify(status)})`);
    },
    { clean: false },
  );
});

// The look at one image's tracks: a strip of 35 buttons, the blank ones
// named so, each showing its track as hexdump -C does.
await group('tracks', async () => {
  // Track 00 begins with an FF byte, but is no blank track.
  const bytes = image(5000, 2);
  bytes[0] = 0xff;
  const [path] = await images([['SHORT.DSK', bytes]]);
  await visiting(
    'tracks',
    async (tab, what) => {
      await pick(tab, 'Disk image', [path]);
      const cells = await strip(tab);
      const want = Array.from({ length: trackcount }, (_, n) => `Track ${two(n)}${n >= 2 ? ', blank' : ''}`);
      check(alike(cells, want), `${what}: ${cells.length} cells, "${cells[0]}" … "${cells.at(-1)}"`);
      for (const [n, how] of [
        [1, 'click'],
        [0, 'Enter'],
        [34, 'Space'],
      ]) {
        const cell = await control(tab, want[n], 'button');
        if (how === 'click') await cell.click();
        else {
          await cell.focus();
          await tab.keyboard.press(how === 'Enter' ? 'Enter' : ' ');
        }
        const track = trackof(ascut(bytes), n);
        const first = (await text(tab, '#dump')).split('\n');
        let wanted = null;
        if (dumper !== null) {
          await fs.writeFile(join(work, 'track'), track);
          wanted = hexlines(join(work, 'track'));
        } else {
          const hex = Array.from(track.subarray(0, 16), (b) => b.toString(16).padStart(2, '0'));
          const chars = Array.from(track.subarray(0, 16), (b) => (b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : '.')).join('');
          wanted = [`00000000  ${hex.slice(0, 8).join(' ')}  ${hex.slice(8).join(' ')}  |${chars}|`];
        }
        check(first[0] === wanted[0], `${what}: track ${n} by ${how}, first line ${JSON.stringify(first[0])}`);
        if (dumper !== null) check(alike(first, wanted), `${what}: track ${n}'s dump is hexdump -C's, ${first.length} lines`);
      }
    },
    { clean: false },
  );
});

// The images of a batch that cut, each with its folder in the page's zip
// (the second GAME.DSK's with " (2)"), which the join takes back.
const batchimages = [
  ['GAME', 'GAME.DSK', game],
  ['GAME (2)', 'GAME.DSK', image(5000, 2)],
  ['A.B', 'A.B.DSK', image(imagebytes, 6)],
  ['EMPTY', 'EMPTY.DSK', new Uint8Array()],
];
const batchfiles = batchimages.map(([, name, bytes]) => [name, bytes]);

// Several images at once: one tracks.zip of a folder each, a second folder
// of a name with " (2)", the image that fails listed and left out.
await group('batch', async () => {
  const list = [...batchfiles.slice(0, 3), ['GAME03.p6', game], batchfiles[3]];
  await visiting('batch', async (tab, what) => {
    await pick(tab, 'Disk image', await images(list));
    const items = await tab.$$eval('#look li', (all) => all.map((li) => li.textContent));
    check(
      items.length === 5 && /^GAME\.DSK: 143,360 bytes: a full image/.test(items[0]) && /^GAME\.DSK: 5,000 bytes: short/.test(items[1]) && /^EMPTY\.DSK: 0 bytes: empty/.test(items[4]),
      `${what}: each image's size before the cut: ${JSON.stringify(items)}`,
    );
    const names = await text(tab, '#names');
    const disabled = await (await control(tab, 'Prefix', 'textbox')).evaluate((e) => e.disabled);
    check(disabled && /prefix does not apply/.test(names), `${what}: the prefix does not apply, and the page says so: ${JSON.stringify(names)}`);
    await press(tab, 'Cut into tracks');
    const zip = await savedonly('tracks.zip', what);
    const [{ said, plain } = {}] = await lines(tab, '[role=alert]');
    check(said === "trakcut: Can't overwrite dskfile with spltfile 'GAME03.p6'", `${what}: the failed image's own line ${JSON.stringify(said)}`);
    // The prefix box is off in a batch: the advice is to rename the file.
    check(
      plain === 'One of the track names of GAME03.p6 is its own name: rename the file, or cut it on its own with another prefix.',
      `${what}: the failed image in plain words ${JSON.stringify(plain)}`,
    );
    check(/cut into tracks\.zip\. 1 of 5 left out/.test(await text(tab, '[role=status]')), `${what}: the status says one was left out: ${JSON.stringify(await text(tab, '[role=status]'))}`);
    if (zip !== null) {
      const files = {};
      for (const [folder, name, bytes] of batchimages) {
        const { files: tracks } = await expected(name, bytes, name.split('.')[0]);
        for (const [track, data] of Object.entries(tracks)) files[`${folder}/${track}`] = data;
      }
      samezip(zip, files, what);
      await fs.writeFile(join(work, 'batch.zip'), zip);
    }
  });

  // A batch where all but one image fail: the noun agrees with the number.
  await visiting('batch of one good image', async (tab, what) => {
    await pick(tab, 'Disk image', await images([
      ['GOOD.DSK', game],
      ['GAME03.p6', game],
    ]));
    await press(tab, 'Cut into tracks');
    await savedonly('tracks.zip', what);
    const shown = await text(tab, '[role=status]');
    check(shown === '35 tracks of 1 image cut into tracks.zip. 1 of 2 left out, as said above. Save tracks.zip again', `${what}: the status says ${JSON.stringify(shown)}`);
  });
});

// Names as long as a file system takes, in a batch: the folders in the zip
// are cut to fit, the page says so, and unzip and bsdtar extract every
// track. Then a shelf of images cut one after another, as fast as a person
// can: every zip saved whole.
await group('downloads', async () => {
  await visiting('batch of long names', async (tab, what) => {
    // The cut falls inside the ä: it is left out whole.
    const long = (c) => `${c.repeat(95)}ä${c.repeat(100)}.dsk`;
    await pick(tab, 'Disk image', await images([
      [long('a'), game],
      [long('b'), image(5000, 3)],
    ]));
    await press(tab, 'Cut into tracks');
    const zip = await savedonly('tracks.zip', what);
    const shown = await text(tab, '[role=status]');
    const cut = (c) => c.repeat(95);
    check(shown === `35 tracks of each of 2 images cut into tracks.zip. Names cut short, to fit every computer: ${cut('a')}, ${cut('b')}. Save tracks.zip again`, `${what}: the status says ${JSON.stringify(shown)}`);
    if (zip !== null) {
      const file = join(work, 'long.zip');
      await fs.writeFile(file, zip);
      for (const [tool, args] of [
        ['unzip', ['-q', file, '-d']],
        ['bsdtar', ['-x', '-f', file, '-C']],
      ]) {
        if (onpath([tool]) === null) {
          skipped(what, `no ${tool} to extract the zip with`);
          continue;
        }
        const into = await fs.mkdtemp(join(work, `${tool}-`));
        const run = spawnSync(tool, [...args, into], { env: { ...process.env, LC_ALL: 'C.UTF-8' } });
        const count = run.status === 0 ? (await fs.readdir(into, { recursive: true })).filter((e) => e.endsWith('.p6')).length : 0;
        check(run.status === 0 && count === 70, `${what}: ${tool} extracts all 70 tracks (status ${run.status}, ${count} tracks${run.stderr.length ? `, ${run.stderr.toString().trim()}` : ''})`);
      }
    }
  });
  const shelf = Array.from({ length: 30 }, (_, i) => [`D${two(i)}.DSK`, image(imagebytes, 100 + i)]);
  const paths = await images(shelf);
  await visiting('thirty cuts in a row', async (tab, what) => {
    for (const path of paths) {
      await pick(tab, 'Disk image', [path]);
      await press(tab, 'Cut into tracks');
      await until(tab, 'the zip offered', () => document.querySelector('#status a[download]') !== null);
    }
    let whole = 0;
    for (const [name, bytes] of shelf) {
      const zip = await saved(`${name.slice(0, 3)}-tracks.zip`);
      let same = false;
      try {
        const files = zip === null ? null : unzipSync(zip);
        same = files !== null && equal(Buffer.concat(Object.keys(files).sort().map((n) => files[n])), bytes);
      } catch {}
      if (same) whole += 1;
      else check(false, `${what}: ${name}'s tracks saved whole`);
    }
    check(whole === 30, `${what}: all 30 zips saved, whole (${whole})`);
  });
});

// Files dropped on the page: one is the image, two are a batch; only a drag
// of files lights the outline, and it goes out when the drag stops.
await group('drop', () =>
  visiting(
    'drop',
    async (tab, what) => {
      check(!(await drag(tab, 'dragover', '#names', [])), `${what}: a drag of text lights no outline`);
      check(await drag(tab, 'dragover', '#names', [['X.DSK', []]]), `${what}: a drag of files lights the outline`);
      await pause(1000);
      check(!(await tab.evaluate(() => document.body.classList.contains('drop'))), `${what}: the outline goes out once the drag stops`);
      await drag(tab, 'drop', '#names', [['DROP.DSK', game]]);
      const taken = await came(looked(tab));
      check(taken, `${what}: a file dropped is taken as the image`);
      await press(tab, 'Cut into tracks');
      const zip = await savedonly('DROP-tracks.zip', `${what}, one file`);
      if (zip !== null) samezip(zip, (await expected('DROP.DSK', game, 'DROP')).files, `${what}, one file`);
      await drag(tab, 'drop', '#names', [
        ['ONE.DSK', game.subarray(0, 100)],
        ['TWO.DSK', []],
      ]);
      const items = await dropped(tab);
      check(items.length === 2, `${what}: two files dropped are two images: ${JSON.stringify(items)}`);
    },
    { clean: false },
  ),
);

// The page's own zips, of GAME.DSK and of the batch's four images: read
// where the one_tab or batch group saved them in this run as kept, else
// cut on the page once, when a case first needs one; a cut that saves no
// zip is a failure.
const pagezip = (kept, list, zipname) =>
  once(async () => {
    const earlier = await fs.readFile(join(work, kept)).catch(() => null);
    if (earlier !== null) return earlier;
    const paths = await images(list);
    const zip = await visiting(
      running,
      async (tab) => {
        await pick(tab, 'Disk image', paths);
        await press(tab, 'Cut into tracks');
        return saved(zipname);
      },
      { clean: false },
    );
    check(zip !== null, `${running}: the page's cut of ${list.map(([n]) => n).join(', ')} saves ${zipname}`);
    return zip ?? new Uint8Array();
  });
const made = pagezip('made.zip', [['GAME.DSK', game]], 'GAME-tracks.zip');
const madebatch = pagezip('batch.zip', batchfiles, 'tracks.zip');

// The 35 track files of an image, under prefix.
const splits = (prefix, bytes) => Array.from({ length: trackcount }, (_, n) => [`${prefix}${two(n)}.p6`, trackof(bytes, n)]);
const shuffled = (list) => list.map((item, i) => [(i * 17) % list.length, item]).sort((a, b) => a[0] - b[0]).map(([, item]) => item);
const tracks = splits('GAME', game);
const infolder = (folder, list) => Object.fromEntries(list.map(([name, bytes]) => [`${folder}/${name}`, bytes]));
// A folder zipped on a Mac: each file has its ._ twin under __MACOSX.
const mac = zipSync({
  ...infolder('disk1', tracks),
  ...infolder('__MACOSX/disk1', tracks.map(([name]) => [`._${name}`, new Uint8Array(120)])),
  'disk1/.DS_Store': new Uint8Array(6148),
});
// What the page's batch zip joins back to: an image a folder.
const batchjoined = Object.fromEntries(batchimages.map(([folder, , bytes]) => [`${folder}.dsk`, ascut(bytes)]));
// Tracks back into an image, from the 35 files in any order or from the
// zips people make of them (a Mac's, a folder's, the page's own), and
// the refusals, each the exact sentence that names what is wrong. A case's
// files are a list, or a function that makes them when the case runs.
const joins = [
  { name: 'join_35_files', files: shuffled(tracks), saved: 'GAME.dsk', done: '35 tracks joined into GAME.dsk, 143,360 bytes.' },
  { name: 'join_the_page_zip', files: async () => [['GAME-tracks.zip', await made()]], saved: 'GAME.dsk' },
  { name: 'join_empty_prefix', files: splits('', game), saved: 'image.dsk' },
  { name: 'join_a_zip_of_a_folder', files: [['disk1.zip', zipSync(infolder('disk1', tracks))]], saved: 'GAME.dsk' },
  { name: 'join_a_zip_made_on_a_mac', files: [['disk1.zip', mac]], saved: 'GAME.dsk', done: "35 tracks joined into GAME.dsk, 143,360 bytes. Left out, as not track files: disk1/.DS_Store, __MACOSX (the Mac's extra files)." },
  { name: 'join_a_readme_beside', files: [...tracks, ['README.txt', new Uint8Array(10)]], saved: 'GAME.dsk', done: '35 tracks joined into GAME.dsk, 143,360 bytes. Left out, as not track files: README.txt.' },
  { name: 'join_the_page_batch_zip', files: async () => [['tracks.zip', await madebatch()]], saved: 'images.zip', images: batchjoined, done: '4 images joined into images.zip, 143,360 bytes each.' },
  { name: 'join_nothing', files: [], wrong: ['Choose the 35 track files, or the zip this page made.'] },
  { name: 'join_a_track_missing', files: tracks.filter((_, n) => n !== 17), wrong: ['Track 17 is missing: an image needs all 35, 00 to 34.'] },
  { name: 'join_tracks_missing', files: tracks.slice(0, 33), wrong: ['Tracks 33, 34 are missing: an image needs all 35, 00 to 34.'] },
  { name: 'join_no_track_at_all', files: [['README.txt', new Uint8Array(10)]], wrong: ['Tracks ' + Array.from({ length: trackcount }, (_, n) => two(n)).join(', ') + ' are missing: an image needs all 35, 00 to 34.'] },
  { name: 'join_a_track_too_many', files: [...tracks, ['GAME35.p6', trackof(game, 0)]], wrong: ['GAME35.p6 is one track too many: an image has tracks 00 to 34.'] },
  { name: 'join_a_short_track', files: tracks.map(([n, b], i) => [n, i === 3 ? b.subarray(0, 4000) : b]), wrong: ['GAME03.p6 is 4,000 bytes long, not 4,096 as a track is.'] },
  { name: 'join_a_long_track', files: tracks.map(([n, b], i) => [n, i === 3 ? image(5000, 3) : b]), wrong: ['GAME03.p6 is 5,000 bytes long, not 4,096 as a track is.'] },
  { name: 'join_a_long_track_in_a_zip', files: [['long.zip', zipSync(Object.fromEntries(tracks.map(([n, b], i) => [n, i === 3 ? image(5000, 3) : b])))]], wrong: ['GAME03.p6 is 5,000 bytes long, not 4,096 as a track is.'] },
  { name: 'join_a_wrong_size_upper_case_track_in_a_zip', files: [['upper.zip', zipSync(Object.fromEntries(tracks.map(([n, b], i) => (i === 0 ? ['GAME00.P6', b.subarray(0, 4000)] : [n, b]))))]], wrong: ['GAME00.P6 is 4,000 bytes long, not 4,096 as a track is.'] },
  { name: 'join_a_track_twice', files: [...tracks, ['again.zip', zipSync({ 'GAME03.p6': image(tracksize, 4) })]], wrong: ['GAME03.p6 is there twice: choose each track once.'] },
  { name: 'join_two_prefixes', files: [...tracks.slice(0, 20), ...splits('DISK', game).slice(20)], wrong: ['The track files have 2 prefixes, "GAME", "DISK": join the tracks of one image at a time.'] },
  { name: 'join_a_zip_cut_short', files: async () => [['short.zip', (await made()).subarray(0, 2000)]], wrong: ["short.zip looks like a zip, but it can't be unpacked: it may be damaged or cut short. Make the zip again, or unpack it first."] },
];
// One case of the join: its files picked as "Track files" (made first,
// before the downloads are emptied: that may cut on the page), joined, and
// what is saved or refused.
async function joincase(j) {
  const paths = await images(typeof j.files === 'function' ? await j.files() : j.files);
  await visiting(j.name, async (tab, what) => {
    if (paths.length > 0) await pick(tab, 'Track files', paths);
    await press(tab, 'Join into an image');
    if (j.wrong) {
      const said = (await refused(tab, '#joinalert', what)).map((r) => r.plain);
      check(alike(said, j.wrong), `${what}: the alert says ${JSON.stringify(said)}`);
      const focus = await focused(tab, 'id');
      check(focus === 'joinalert', `${what}: the focus moves to the refusal (${focus})`);
    } else {
      const bytes = await savedonly(j.saved, what);
      if (j.images === undefined) check(equal(bytes, game), `${what}: ${j.saved} is the image, byte for byte`);
      else if (bytes !== null) {
        const got = unzipSync(bytes);
        const same = Object.keys(got).sort().join('|') === Object.keys(j.images).sort().join('|') && Object.entries(j.images).every(([n, b]) => equal(got[n], b));
        check(same, `${what}: ${j.saved} holds each folder's image, byte for byte (${Object.keys(got).join(', ')})`);
      }
      const shown = await text(tab, '#joinstatus');
      if (j.done !== undefined) check(shown === `${j.done} Save ${j.saved} again`, `${what}: the status says ${JSON.stringify(shown)}`);
      const focus = await focused(tab, 'download');
      check(focus === j.saved, `${what}: the focus moves to the saved file's link (${focus})`);
    }
  });
}
await sharedgroups('join', async (share) => {
  for (const j of shareof(joins, share, shares.join)) await joincase(j);
});

// By keyboard alone: Tab to each control, Space on the file input, Enter on
// the button.
await group('keyboard', async () => {
  const [path] = await images([['KEYS.DSK', game]]);
  await visiting(
    'keyboard',
    async (tab) => {
      const id = async () => (await focused(tab, 'id')) ?? '';
      await tab.keyboard.press('Tab');
      check((await id()) === 'image', 'keyboard: Tab reaches "Disk image"');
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
      await looked(tab);
      // "Compare with" is beside "Disk image". The strip is one stop: Tab
      // lands on its first track, the arrows, Home and End move inside it, and
      // Enter shows the track.
      await tab.keyboard.press('Tab');
      check((await id()) === 'compare', `keyboard: Tab goes from "Disk image" to "Compare with" (${await id()})`);
      await tab.keyboard.press('Tab');
      check((await focusname(tab)) === 'Track 00', `keyboard: Tab goes from "Compare with" to the strip's first track (${await focusname(tab)})`);
      const moves = [];
      for (const key of ['ArrowRight', 'ArrowRight', 'ArrowLeft', 'ArrowDown', 'ArrowUp', 'End', 'ArrowRight', 'Home', 'ArrowLeft']) {
        await tab.keyboard.press(key);
        moves.push((await focusname(tab)).slice(6, 8));
      }
      check(moves.join(' ') === '01 02 01 08 01 34 34 00 00', `keyboard: the arrows, Home and End move along the strip (${moves.join(' ')})`);
      await tab.keyboard.press('ArrowRight');
      await tab.keyboard.press('Enter');
      const shown = await tab.$eval('#dump', (e) => !e.hidden && e.getAttribute('aria-label').startsWith('Track 01'));
      check(shown, 'keyboard: Enter on a track shows its dump');
      // From "Disk image" to "Cut into tracks" in a few presses, the strip one
      // of them, whichever track was last chosen in it.
      await tab.$eval('#image', (e) => e.focus());
      let presses = 0;
      while (presses < 12 && (await focused(tab, 'textContent')) !== 'Cut into tracks') {
        await tab.keyboard.press('Tab');
        presses += 1;
      }
      check(presses <= 6 && (await focused(tab, 'textContent')) === 'Cut into tracks', `keyboard: ${presses} Tab presses from "Disk image" to "Cut into tracks"`);
      const outline = await tab.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
      check(outline !== 'none', `keyboard: focus is visible (outline ${outline})`);
      await tab.keyboard.press('Enter');
      check((await saved('KEYS-tracks.zip')) !== null, 'keyboard: Enter cuts and saves KEYS-tracks.zip');
      const after = await focused(tab, 'textContent');
      check(after === 'Save KEYS-tracks.zip again', `keyboard: after the cut the focus is on its result (${after})`);
    },
    { clean: false },
  );
});

// The page as it stands: a way out without JavaScript, a names line that is
// the prefix's description and no live region, so not read out at each key.
// The template in web/ can't pass for the page: opened as it is, it says on
// screen what it is and how to build the page, and the page says nothing
// of it.
await group('page', async () => {
  check(/<noscript>[\s\S]*JavaScript[\s\S]*<\/noscript>/.test(html.toString()), 'the page says what to do without JavaScript');
  const live = await visiting('page', (tab) => tab.$eval('#names', (e) => e.closest('[aria-live]') === null && e.getAttribute('role') === null), { clean: false });
  check(live, 'the names line is no live region');
  const shown = (url) => visiting('page', (tab) => tab.evaluate(() => document.body.innerText), { url, clean: false });
  const notice = "This is the page's template, not the page";
  const template = await shown(pathToFileURL(join(webdir, 'trakcut.html')).href);
  check(template.includes(notice) && template.includes('cmake --workflow --preset page'), 'the template says it is not the page, and how to build it');
  check(!(await shown(fileurl)).includes(notice), 'the page shows no notice of the template');
});

// A Firefox of its own that prefers the dark scheme, launched when first
// needed: there the driver can't set the scheme.
let darkfirefox = null;

// A visit to the page in a browser that prefers scheme (light or dark), or
// null where none can be made to: logged as skipped, a failure in CI.
async function schemed(scheme, what) {
  const prefers = (tab) => tab.evaluate(() => matchMedia('(prefers-color-scheme: dark)').matches);
  let visit = await open();
  await visit.tab.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]).catch(() => {});
  if (scheme === 'dark' && which === 'firefox' && !(await prefers(visit.tab))) {
    await visit.tab.close();
    darkfirefox ??= browserwith({ 'layout.css.prefers-color-scheme.content-override': 0 });
    visit = await open({ on: await darkfirefox });
  }
  if ((await prefers(visit.tab)) === (scheme === 'dark')) return visit;
  skipped(what, `the browser can't be made to prefer the ${scheme} scheme`);
  await visit.tab.close();
  return null;
}

// axe-core's violations in the page as the tab shows it, each with the
// elements it names.
async function violations(tab) {
  await tab.evaluate(axe);
  return tab.evaluate(async () => (await window.axe.run(document)).violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`));
}

// axe-core in the light and the dark scheme: for each, files written
// (images), a visit that prefers the scheme, steps(tab, paths, what,
// scheme) to bring the page to what is looked at, and then no violations there, nor
// among those the steps found on the way (which they return).
async function axeschemes(name, files, steps) {
  for (const scheme of ['light', 'dark']) {
    const what = `${name}, ${scheme}`;
    const paths = await images(files);
    const visit = await schemed(scheme, what);
    if (visit === null) continue;
    // The axe runs' own test plants a text colour in the dark scheme alone.
    const planted = process.env.TRAKCUT_PLANTED_DARK_TEXT;
    if (planted && scheme === 'dark')
      await visit.tab.evaluate((colour) => {
        for (const e of document.querySelectorAll('body, body *')) e.style.setProperty('color', colour, 'important');
      }, planted);
    const found = [...((await steps(visit.tab, paths, what, scheme)) ?? []), ...(await violations(visit.tab))];
    check(found.length === 0, `${what}: ${found.join('; ') || 'no violations'}`);
    await visit.tab.close();
  }
}

// axe-core in the light and the dark scheme, with an image chosen and
// after a refusal: no violations, and the page's own colours. Where the
// driver can't set the scheme (Firefox's), a browser of its own prefers the
// dark one.
await group('axe_schemes', async () => {
  for (const after of ['an image chosen', 'a refusal'])
    await axeschemes(`axe-core, ${after}`, [['GAME.DSK', game]], async (tab, [path], what) => {
      if (after === 'a refusal') await press(tab, 'Cut into tracks');
      else {
        await pick(tab, 'Disk image', [path]);
        await press(tab, 'Track 00');
      }
      await until(tab, 'a look or a refusal', () => document.getElementById('alert').textContent !== '' || document.getElementById('look').textContent !== '');
      await tab.evaluate(() => document.querySelector('details')?.setAttribute('open', ''));
      const colours = await tab.evaluate(() => [getComputedStyle(document.body).backgroundColor, getComputedStyle(document.body).color]);
      check(!colours.includes('rgba(0, 0, 0, 0)'), `${what}: the page sets its own colours (${colours.join(' on ')})`);
    });
});

// Firefox puts a chosen file back in the box on a reload: the page takes
// it as chosen (or the box is empty), and choosing the same file again is
// always taken.
await group('reload', async () => {
  const [path, other] = await images([
    ['KEPT.DSK', game],
    ['OTHER.DSK', changed(game, [9 * 4096])],
  ]);
  await visiting('reload', async (tab, what) => {
    await compared(tab, path, [other]);
    await tab.reload();
    await pause(1000);
    const [files, look, compares, comparelook] = await tab.evaluate(() => [
      document.getElementById('image').files.length,
      document.getElementById('look').textContent,
      document.getElementById('compare').files.length,
      document.getElementById('comparelook').textContent,
    ]);
    check(files === 0 ? look === '' : look === '143,360 bytes: a full image.', `${what}: a file in the box after a reload (${files}) is the one the page takes (${JSON.stringify(look)})`);
    // Firefox puts "Compare with"'s file back too: it is compared.
    const comparedwords = '1 of 35 tracks differs: 09.';
    check(compares === 0 || files === 0 ? comparelook === '' : comparelook.startsWith(comparedwords), `${what}: a file put back under "Compare with" (${compares}) is compared (${JSON.stringify(comparelook)})`);
    if (files > 0) {
      await emptydownloads();
      await press(tab, 'Cut into tracks');
      check((await saved('KEPT-tracks.zip')) !== null, `${what}: the file put back is cut`);
    }
    // The same file chosen again, through the chooser where the driver has
    // one, is read again.
    await fs.writeFile(path, image(5000, 2));
    let chooser = null;
    try {
      [chooser] = await Promise.all([tab.waitForFileChooser({ timeout: 3000 }), (await tab.$('#image')).click()]);
    } catch {}
    if (chooser !== null) {
      await chooser.accept([path]);
      const again = await came(until(tab, 'the look at the file chosen again', () => document.getElementById('look').textContent.startsWith('5,000 bytes')));
      check(again, `${what}: the same file chosen again is read again (${JSON.stringify(await text(tab, '#look'))})`);
    } else console.log(`${what}: choosing the same file again skipped, this driver has no file chooser`);
  });
});

// A folder dropped is taken as its files, a batch; where the driver can't
// drop one, the browser's entries are given to the page's drop as a
// folder's would be.
await group('folder_drop', () =>
  visiting('folder dropped', async (tab, what) => {
    await tab.evaluate(
      (list) => {
        const files = list.map(([name, bytes]) => new File([new Uint8Array(bytes)], name));
        const entry = (file) => ({ isFile: true, isDirectory: false, name: file.name, file: (done) => done(file) });
        const folder = (name, children) => {
          let read = false;
          return { isFile: false, isDirectory: true, name, createReader: () => ({ readEntries: (done) => done(read ? [] : ((read = true), children)) }) };
        };
        const root = folder('Disks', [entry(files[1]), folder('more', [entry(files[2])]), entry(files[0])]);
        const data = new DataTransfer();
        data.items.add(new File([], 'Disks'));
        const items = [{ kind: 'file', webkitGetAsEntry: () => root }];
        const event = new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: data });
        Object.defineProperty(event.dataTransfer, 'items', { value: items });
        document.body.dispatchEvent(event);
      },
      [
        ['B.DSK', Array.from(game.subarray(0, 100))],
        ['A.DSK', Array.from(game)],
        ['C.DSK', []],
      ],
    );
    const items = (await dropped(tab)).map((item) => item.split(':')[0]);
    check(alike(items, ['A.DSK', 'B.DSK', 'C.DSK']), `${what}: its files, the folders inside too, are the images (${JSON.stringify(items)})`);
  }),
);

// Whatever is typed as the prefix or given as an image's name, the page
// makes what the native tool makes, in an empty folder, or refuses as it
// does, but where the page refuses a name by itself; and no error ever
// escapes. Made by a seeded generator, run in one tab.
await sharedgroups('differential', async (share) => {
  const next = lcg(20261221);
  const random = (n) => (next() >>> 8) % n;
  const pickone = (list) => list[random(list.length)];
  const pieces = ['a', 'GAME', 'Z9', '.', '..', './', '/', ' ', '  ', 'Ä', 'ゲ', '😀', '日本', ':', '<', '>', '"', '\\', '|', '?', '*', '\t', '\u0001', '\u007f', 'CON', 'nul', 'COM1', 'lpt9', 'aux.', '-', '_', '(2)', '\u202e', '%', '#'];
  const generated = () => {
    const kind = random(6);
    if (kind === 0) return '';
    if (kind === 1) return 'x'.repeat(300);
    return Array.from({ length: 1 + random(5) }, () => pickone(pieces)).join('');
  };
  const prefixes = Array.from({ length: 200 }, generated);
  const names = Array.from({ length: 120 }, () => `${generated()}${pickone(['.dsk', '.DSK', '', '.p6', '.'])}`);
  const bytes = image(9000, 8);
  await visiting(running, async (tab, what) => {
    // Runs one (image name, prefix) through the page: the entries of the zip
    // it would save, as names and lengths with their bytes' sum, or its
    // refusal, its own sentence and the cutter's line.
    await tab.evaluate((bytes) => {
      window.image = new Uint8Array(bytes);
    }, Array.from(bytes));
    // Many at a time: each call to the page costs far more than a cut.
    const throughpage = (list) =>
      tab.evaluate(async (list) => {
        const results = [];
        for (const [name, prefix] of list) {
          window.saving = null;
          // The zip is taken as the page offers it, and not saved.
          if (!window.caught) {
            window.caught = true;
            const click = HTMLAnchorElement.prototype.click;
            const create = URL.createObjectURL;
            URL.createObjectURL = (blob) => {
              window.offered = blob;
              return create(blob);
            };
            HTMLAnchorElement.prototype.click = function () {
              if (this.download) window.saving = window.offered;
              else click.call(this);
            };
          }
          const data = new DataTransfer();
          data.items.add(new File([window.image], name));
          const input = document.getElementById('image');
          input.files = data.files;
          input.dispatchEvent(new Event('change'));
          for (let i = 0; i < 1000 && document.getElementById('look').textContent === ''; ++i) await new Promise((done) => setTimeout(done, 2));
          const box = document.getElementById('prefix');
          box.value = prefix;
          box.dispatchEvent(new Event('input'));
          document.querySelector('button[type=submit]').click();
          for (let i = 0; i < 2500 && window.saving === null && document.getElementById('alert').textContent === ''; ++i) await new Promise((done) => setTimeout(done, 2));
          if (window.saving === null) {
            results.push({ plain: document.querySelector('#alert .plain')?.textContent, said: document.querySelector('#alert .said')?.textContent });
            continue;
          }
          // As base64, far quicker to hand over than an array of numbers.
          const url = await new Promise((done) => {
            const reader = new FileReader();
            reader.onload = () => done(reader.result);
            reader.readAsDataURL(window.saving);
          });
          results.push({ zip: url.slice(url.indexOf(',') + 1) });
        }
        return results;
      }, list);
    // The characters a name can't hold on every computer, and the invisible
    // ones that change how a name reads.
    // eslint-disable-next-line no-control-regex -- controls are among them
    const reserved = /[<>:"/\\|?*\u0000-\u001f\u007f]|\p{Cf}/u;
    let agreed = 0;
    const disagreed = [];
    // Every share makes the same inputs and runs its own of them.
    const runs = shareof([...prefixes.map((p) => ['GAME.DSK', p]), ...names.map((n) => [n, n.split('.')[0]])], share, shares.differential);
    const chunk = 40;
    const answers = [];
    for (let at = 0; at < runs.length; at += chunk) answers.push(...(await throughpage(runs.slice(at, at + chunk))));
    for (const [i, [name, prefix]] of runs.entries()) {
      // The prefix the tool takes, as the page reads it: four bytes at most,
      // between whole characters.
      const cut = cutof(prefix);
      const own = reserved.test(cut) || /[. ]$/.test(cut);
      const folder = await fs.mkdtemp(join(work, 'diff-'));
      // A name no Linux folder can hold, the native tool is never given: the
      // page, which holds the file itself, need only answer without error.
      const valid = name !== '' && name !== '.' && name !== '..' && !/[/\0]/.test(name) && Buffer.byteLength(name) <= 255;
      if (valid) await fs.writeFile(join(folder, name), bytes);
      const run = native !== undefined && valid && !own ? spawnSync(native, [name, prefix], { cwd: folder }) : null;
      const got = answers[i];
      let same;
      if (own) same = got.plain !== undefined && got.said === undefined && /^The (prefix|name)/.test(got.plain);
      else if (run === null) same = got.zip !== undefined || got.plain !== undefined;
      else {
        if (run.status !== 0) same = got.said === run.stderr.toString().trimEnd();
        else if (got.zip === undefined) same = false;
        else {
          const entries = unzipSync(new Uint8Array(Buffer.from(got.zip, 'base64')));
          const written = (await fs.readdir(folder, { encoding: 'buffer' })).filter((e) => e.toString() !== name);
          // The native tool's names are bytes; where they are UTF-8, they are
          // the page's names exactly; the bytes are the same either way.
          same = written.length === trackcount && Object.keys(entries).length === trackcount;
          for (const entry of written) {
            const data = await fs.readFile(Buffer.concat([Buffer.from(`${folder}/`), entry]));
            const text = entry.toString();
            const key = Buffer.from(text).equals(entry) ? text : Object.keys(entries).find((k) => k.endsWith(text.slice(-5)));
            same &&= key in entries && equal(entries[key], data);
          }
        }
      }
      await fs.rm(folder, { recursive: true, force: true });
      if (same) agreed += 1;
      else disagreed.push(`${JSON.stringify(name)} ${JSON.stringify(prefix)}: ${JSON.stringify(got).slice(0, 160)}`);
    }
    check(disagreed.length === 0, `${what}: ${agreed} of ${runs.length} names and prefixes as the native tool has them${disagreed.length ? `; not: ${disagreed.slice(0, 5).join(' | ')}` : ''}`);
  });
});

// The native tool's 35 tracks of an image, as files: their paths.
const cuttracks = async (name, bytes) => {
  const folder = await fs.mkdtemp(join(work, 'cmp-'));
  const { files } = await expected(name, bytes, 'T');
  return Promise.all(
    Object.entries(files).map(async ([file, data]) => {
      await fs.writeFile(join(folder, file), data);
      return join(folder, file);
    }),
  );
};
// cmp -l of two files: each differing byte's offset (from 0) and both
// values.
const cmpl = (a, b) =>
  spawnSync(cmp, ['-l', a, b])
    .stdout.toString()
    .split('\n')
    .filter(Boolean)
    .map((line) => line.trim().split(/\s+/))
    .map(([at, x, y]) => ({ at: Number(at) - 1, a: parseInt(x, 8), b: parseInt(y, 8) }));
// What the page says of a track's differences (cmp -l's list), by sector
// of 256 bytes: which differ, how many bytes, where the first is.
function sectorline(d) {
  const sectors = [...new Set(d.map((e) => Math.floor(e.at / 256)))];
  const bytes = `${thousands(d.length)} ${d.length === 1 ? 'byte' : 'bytes'}`;
  const first = (d[0].at % 256).toString(16).padStart(2, '0');
  if (d.length === 1) return `Sector ${sectors[0]} differs: 1 byte, byte ${first}.`;
  if (sectors.length === 1) return `Sector ${sectors[0]} differs: ${bytes}; the first is byte ${first}.`;
  const which = sectors.length === 16 ? 'All 16 sectors' : `Sectors ${sectors.slice(0, -1).join(', ')} and ${sectors.at(-1)}`;
  return `${which} differ: ${bytes}; the first is byte ${first} of sector ${sectors[0]}.`;
}
// A pane of the comparison: its lines, the bytes marked in its hex column
// (offset -> the hex shown) and in its text column (offset -> the
// character), and whether each mark in the hex holds whole bytes.
const pane = async (tab, id) => {
  const { whole, marks } = await tab.$eval(`#${id}`, (pre) => {
    let at = 0;
    const found = [];
    for (const node of pre.childNodes) {
      if (node.nodeName === 'MARK') found.push([at, node.textContent]);
      at += node.textContent.length;
    }
    return { whole: pre.textContent, marks: found };
  });
  // A mark in the hex holds whole bytes: it begins and ends on one.
  let bytewise = true;
  const starts = [];
  let start = 0;
  for (const line of whole.split('\n')) {
    starts.push(start);
    start += line.length + 1;
  }
  const hex = new Map();
  const chars = new Map();
  const lines = whole.split('\n');
  for (const [at, shown] of marks) {
    let row = starts.length - 1;
    while (starts[row] > at) --row;
    const base = parseInt(lines[row].slice(0, 8), 16);
    const column = at - starts[row];
    if (column < 60 && shown.trim() !== shown) bytewise = false;
    for (let c = column; c < column + shown.length; ++c) {
      const part = shown.slice(c - column);
      if (c >= 61) chars.set(base + c - 61, part[0]);
      else if (c >= 10 && c < 34 && (c - 10) % 3 === 0) hex.set(base + (c - 10) / 3, part.slice(0, 2));
      else if (c >= 35 && c < 58 && (c - 11) % 3 === 0) hex.set(base + (c - 11) / 3, part.slice(0, 2));
    }
  }
  return { lines, hex, chars, bytewise };
};
// Whether a pane is the track at path in hexdump -C's form: each line it
// shows is hexdump -v -C's at that offset, each "*" stands for lines like
// the one above it.
const dumpform = (lines, path) => {
  const every = hexlines(path, true);
  const body = (line) => line.slice(8);
  let last = null;
  let folded = false;
  for (const line of lines.slice(0, -1)) {
    if (line === '*') {
      folded = true;
      continue;
    }
    const row = parseInt(line.slice(0, 8), 16) / 16;
    if (every[row] !== line) return false;
    if (folded) for (let r = last + 1; r < row; ++r) if (body(every[r]) !== body(every[last])) return false;
    if (!folded && last !== null && row !== last + 1) return false;
    last = row;
    folded = false;
  }
  return lines.at(-1) === every.at(-1);
};
const blanks = (paths) => Promise.all(paths.map(async (p) => (await fs.readFile(p)).every((b) => b === 0xff)));

// Two images set against each other, track by track: what the page says
// and marks against cmp -l of the native tool's tracks, one table of pairs.
const pairs = [
  { name: 'same', a: ['GAME.DSK', game], b: ['COPY.DSK', Uint8Array.from(game)] },
  { name: 'one_byte', a: ['GAME.DSK', game], b: ['ONE.DSK', changed(game, [5000])] },
  { name: 'two_tracks', a: ['GAME.DSK', game], b: ['TWO.DSK', changed(game, [3 * 4096, 3 * 4096 + 15, 3 * 4096 + 16, 3 * 4096 + 2000, 18 * 4096 - 1])] },
  { name: 'one_image_shorter', a: ['GAME.DSK', game], b: ['SHORT.DSK', game.subarray(0, 10000)] },
  { name: 'one_image_empty', a: ['EMPTY.DSK', new Uint8Array()], b: ['GAME.DSK', game] },
  { name: 'blank_and_empty', a: ['BLANK.DSK', new Uint8Array(imagebytes).fill(0xff)], b: ['EMPTY.DSK', new Uint8Array()] },
  { name: 'one_byte_in_blank', a: ['BLANK.DSK', new Uint8Array(imagebytes).fill(0xff)], b: ['DOT.DSK', changed(new Uint8Array(imagebytes).fill(0xff), [5 * 4096 + 3])] },
  { name: 'every_byte', a: ['BLANK.DSK', new Uint8Array(imagebytes).fill(0xff)], b: ['ZERO.DSK', new Uint8Array(imagebytes)] },
  { name: 'zips', a: ['Game Disk.zip', game, 'Game.dsk'], b: ['Other.zip', changed(game, [100, 34 * 4096])], inner: 'Other.dsk' },
];
async function comparepair(p, from) {
  const what = `compare ${p.name}${over(from)}`;
  if (cmp === null || dumper === null) {
    skipped(what, 'cmp or hexdump missing (install diffutils and bsdextrautils)');
    return;
  }
  const [pa, pb] = await images([
    [p.a[0], p.a[2] ? zipSync({ [p.a[2]]: p.a[1] }) : p.a[1]],
    [p.b[0], p.inner ? zipSync({ [p.inner]: p.b[1] }) : p.b[1]],
  ]);
  const ta = await cuttracks(p.a[2] ?? p.a[0], p.a[1].subarray(0, imagebytes));
  const tb = await cuttracks(p.inner ?? p.b[0], p.b[1].subarray(0, imagebytes));
  const diffs = ta.map((path, n) => cmpl(path, tb[n]));
  const differ = diffs.flatMap((d, n) => (d.length > 0 ? [n] : []));
  const blank = await blanks(ta);
  await visiting(
    what,
    async (tab) => {
      await compared(tab, pa, [pb]);
      const said = await text(tab, '#comparelook');
      const head = differ.length === 0 ? 'The two images are the same' : differ.length === trackcount ? 'All 35 tracks differ.' : `${differ.length} of 35 tracks ${differ.length === 1 ? 'differs' : 'differ'}: `;
      check(said?.startsWith(head), `${what}: the page says ${JSON.stringify(said)}`);
      const sizes = [p.a[1].length, p.b[1].length].map(thousands);
      check(said?.includes(`Disk image, ${p.a[2] ? `${p.a[0]} holds ${p.a[2]}` : p.a[0]}: ${sizes[0]} bytes`) && said.includes(`Compare with, ${p.inner ? `${p.b[0]} holds ${p.inner}` : p.b[0]}: ${sizes[1]} bytes`), `${what}: with both sizes`);
      const want = Array.from({ length: trackcount }, (_, n) => `Track ${two(n)}${blank[n] ? ', blank' : ''}, ${differ.includes(n) ? 'differs' : 'same'}`);
      const names = await strip(tab);
      check(alike(names, want), `${what}: the strip names ${differ.length} tracks "differs", the rest "same" (${names.filter((n) => n.endsWith('differs')).length} do)`);
      // The first and last tracks that differ, and one that does not.
      const same = [...Array(trackcount).keys()].find((n) => !differ.includes(n));
      for (const n of new Set([differ[0], differ.at(-1), same].filter((n) => n !== undefined))) {
        await press(tab, want[n]);
        const line = await nonempty(tab, '#sidesline');
        const d = diffs[n];
        const wantline = d.length === 0 ? `Track ${two(n)} is the same on both sides.` : sectorline(d);
        check(line?.startsWith(wantline), `${what}: track ${two(n)}: ${JSON.stringify(line)}`);
        const [left, right] = [await pane(tab, 'left'), await pane(tab, 'right')];
        const marked = (m, side) => d.length === m.size && d.every((e) => m.get(e.at) === e[side].toString(16).padStart(2, '0'));
        check(marked(left.hex, 'a') && marked(right.hex, 'b') && left.bytewise && right.bytewise, `${what}: track ${two(n)}: the ${d.length} bytes cmp -l lists marked in hex on both sides (${left.hex.size}, ${right.hex.size} marked)`);
        check(left.chars.size === d.length && right.chars.size === d.length && d.every((e) => left.chars.has(e.at) && right.chars.has(e.at)), `${what}: track ${two(n)}: and in the text column`);
        check(dumpform(left.lines, ta[n]) && dumpform(right.lines, tb[n]), `${what}: track ${two(n)}: both dumps in hexdump -C's form (${left.lines.length}, ${right.lines.length} lines)`);
        const offsets = (lines) => JSON.stringify(lines.map((line) => line.slice(0, 8)));
        check(offsets(left.lines) === offsets(right.lines), `${what}: track ${two(n)}: the two dumps keep their lines together`);
        if (d.length === 0) check(alike(left.lines, hexlines(ta[n])), `${what}: track ${two(n)}, the same on both sides, is dumped as hexdump -C does`);
        const hidden = await tab.$eval('#dump', (e) => e.hidden);
        check(hidden, `${what}: track ${two(n)}: the single dump gives way to the two`);
      }
      // Clearing "Compare with" gives the plain strip back.
      await press(tab, 'Stop comparing');
      const plain = Array.from({ length: trackcount }, (_, n) => `Track ${two(n)}${blank[n] ? ', blank' : ''}`);
      check(alike(await strip(tab), plain) && (await text(tab, '#comparelook')) === '', `${what}: "Stop comparing" gives the plain strip back`);
    },
    { url: await address(from) },
  );
}

// Several images under "Compare with" go to the table of every dump; what
// can't be compared: a batch under "Disk image", an empty zip.
async function comparebatch() {
  const [one, batch, empty, second] = await images([
    ['GAME.DSK', game],
    ['BOTH.zip', zipSync({ 'A.DSK': game, 'B.DSK': game })],
    ['EMPTY.zip', zipSync({})],
    ['SECOND.DSK', game],
  ]);
  await visiting(
    'compare a batch',
    async (tab, what) => {
      await compared(tab, one, [batch]);
      const said = await text(tab, '#comparelook');
      check(said === '3 dumps, compared track by track in the table below.', `${what}: ${JSON.stringify(said)}`);
      check((await strip(tab)).every((n) => !/same|differs/.test(n)), `${what}: the strip is left plain`);
      await pick(tab, 'Compare with', [empty]);
      await until(tab, 'the empty zip', () => !document.getElementById('comparelook').textContent.includes('BOTH'));
      const emptysaid = await text(tab, '#comparelook');
      check(emptysaid === 'EMPTY.zip is a zip with no disk image in it.', `${what}: an empty zip: ${JSON.stringify(emptysaid)}`);
      await pick(tab, 'Disk image', [one, second]);
      check(await tab.$eval('#tracks', (e) => e.hidden), `${what}: two images under "Disk image" show no strip to mark`);
      await pick(tab, 'Compare with', [second]);
      await until(tab, 'the one image', () => document.getElementById('comparelook').textContent.includes('SECOND'));
      const leftsaid = await text(tab, '#comparelook');
      check(leftsaid === 'To compare SECOND.DSK with another image, choose one image under "Disk image" too.', `${what}: a batch under "Disk image": ${JSON.stringify(leftsaid)}`);
    },
    { clean: false },
  );
}

// Each pair from a file, and two of them from the server too; and the
// batch, in whichever share it falls.
const comparisons = [
  ...pairs.map((p) => ['file', p]),
  ...pairs.filter((p) => ['two_tracks', 'zips'].includes(p.name)).map((p) => ['http', p]),
].map(([from, p]) => ({ name: `${p.name} ${from}`, run: () => comparepair(p, from) }));
comparisons.push({ name: 'compare_a_batch', run: comparebatch });
await sharedgroups('compare', async (share) => {
  for (const row of shareof(comparisons, share, shares.compare)) await row.run();
});

// An image mended a track at a time, what it saves against cat of the
// native tool's tracks with the new ones in their places; the keyboard and
// axe-core while comparing.
await group('compare_mend', async () => {
  // Mending: tracks replaced by a file chosen and by one dropped, a file of
  // the wrong size refused, one put back by "Undo" and one by choosing the
  // image's own track again; the patched image saved against cat.
  const original = image(5000, 2);
  const tracks = await cuttracks('SHORT.DSK', original);
  const [path, new03, new17, own05, originalcopy] = await images([
    ['SHORT.DSK', original],
    ['NEW03.p6', image(tracksize, 7)],
    ['NEW17.bin', image(tracksize, 8)],
    ['OWN05.p6', await fs.readFile(tracks[5])],
    ['SHORT.DSK', original],
  ]);
  await visiting('replace', async (tab, what) => {
    await pick(tab, 'Disk image', [path]);
    check((await tab.$$('#replace:not([hidden])')).length === 1 && (await tab.$eval('#patch', (e) => e.hidden)), `${what}: no "Replace track" before a track is shown`);
    await press(tab, 'Track 03, blank');
    await pick(tab, 'Replace track 03', [new03]);
    const status = await nonempty(tab, '#patchstatus');
    check(status === 'Track 03 is now NEW03.p6. Save the patched image to keep it: SHORT.DSK itself is not changed.', `${what}: ${JSON.stringify(status)}`);
    check((await strip(tab))[3] === 'Track 03, replaced', `${what}: the strip names track 03 "replaced", blank no longer`);
    // Dropped on track 17's button.
    const bytes17 = await fs.readFile(new17);
    await drag(tab, 'drop', '#strip button', [['NEW17.bin', bytes17]], 17);
    const named = await came(until(tab, 'track 17 replaced', () => document.querySelectorAll('#strip button')[17].getAttribute('aria-label').endsWith('replaced')));
    check(named && (await text(tab, '#look')).startsWith('5,000 bytes'), `${what}: a file dropped on track 17's button replaces it, and is not taken as the image`);
    // Two files dropped on one track: refused, the track left as it was.
    await drag(tab, 'drop', '#strip button', [
      ['A.p6', bytes17],
      ['B.p6', bytes17],
    ], 9);
    const twodropped = await patchalert(tab);
    check(
      twodropped === "Drop one file on a track's button to replace that track; 2 were dropped, and track 09 is left as it was." && (await strip(tab))[9] === 'Track 09, blank',
      `${what}: two files dropped on track 09 are refused, the track as it was: ${JSON.stringify(twodropped)}`,
    );
    // Refused, each naming its size; the track left as it was. A file
    // longer than a track is an image, whose track 05 is taken: one too
    // short to hold it is refused too.
    for (const [size, words] of [
      [0, 'long, not 4,096 as a track is: track 05 is left as it was. Choose a track file of 4,096 bytes, an image, or a zip of tracks.'],
      [4095, 'long, not 4,096 as a track is: track 05 is left as it was. Choose a track file of 4,096 bytes, an image, or a zip of tracks.'],
      [4097, 'long and ends before track 05: track 05 is left as it was.'],
    ]) {
      const [wrong] = await images([[`WRONG${size}.p6`, image(size, 3)]]);
      await press(tab, 'Track 05, blank');
      await pick(tab, 'Replace track 05', [wrong]);
      const alert = await patchalert(tab);
      const bytes = `${thousands(size)} ${size === 1 ? 'byte' : 'bytes'}`;
      check(alert === `WRONG${size}.p6 is ${bytes} ${words}`, `${what}: a file of ${bytes} refused: ${JSON.stringify(alert)}`);
      check((await strip(tab))[5] === 'Track 05, blank', `${what}: track 05 left as it was`);
    }
    // The image's own track 05 again: no replacement.
    await pick(tab, 'Replace track 05', [own05]);
    const own = await nonempty(tab, '#patchstatus');
    check(own === 'Track 05 is not replaced: OWN05.p6 holds the same bytes as track 05 of SHORT.DSK.' && (await strip(tab))[5] === 'Track 05, blank', `${what}: the image's own track taken again is no replacement: ${JSON.stringify(own)}`);
    // Saved: the file's own 5,000 bytes, then blank bytes as the tool pads,
    // as far as the end of the last track replaced, with the new tracks in
    // place: cat of the native tool's tracks, cut there.
    const savedpatch = async (replaced, why, named) => {
      await emptydownloads();
      await press(tab, 'Save patched image');
      const got = await savedonly('SHORT-patched.DSK', `${what}, ${why}`);
      const end = (Math.max(...Object.keys(replaced).map(Number)) + 1) * tracksize;
      const catted = spawnSync(
        cat,
        tracks.map((t, n) => replaced[n] ?? t),
        { maxBuffer: 1 << 20 },
      ).stdout;
      check(equal(got, new Uint8Array(catted).subarray(0, end)), `${what}, ${why}: SHORT-patched.DSK is cat of the native tool's tracks with the new ones in place, up to the end of the last (${got?.length} bytes)`);
      const saved = await text(tab, '#patchstatus');
      const blank = thousands(end - original.length - tracksize * Object.keys(replaced).length);
      check(
        saved === `Saved SHORT-patched.DSK: ${thousands(end)} bytes, SHORT.DSK with ${named} replaced; past the 5,000 bytes of SHORT.DSK it goes on to the end of track ${two(end / tracksize - 1)}, with ${blank} blank bytes before that track. SHORT.DSK itself is not changed. Save SHORT-patched.DSK again`,
        `${what}, ${why}: ${JSON.stringify(saved)}`,
      );
    };
    await savedpatch({ 3: new03, 17: new17 }, 'tracks 03 and 17', 'tracks 03 and 17');
    check(equal(await fs.readFile(path), original), `${what}: the chosen image itself is unchanged`);
    // The patched image against the original shows just those two.
    await pick(tab, 'Compare with', [originalcopy]);
    const said = await text(tab, '#comparelook');
    check(said?.startsWith('2 of 35 tracks differ: 03 and 17.'), `${what}: compared with the original, the replaced tracks differ: ${JSON.stringify(said)}`);
    check(said?.includes('Disk image, SHORT.DSK (tracks 03 and 17 replaced): '), `${what}: the image's line names the tracks replaced: ${JSON.stringify(said)}`);
    check((await strip(tab))[3] === 'Track 03, replaced, differs', `${what}: "Track 03, replaced, differs"`);
    await press(tab, 'Stop comparing');
    // "Undo track 17" puts it back.
    await press(tab, 'Track 17, replaced');
    const line = await nonempty(tab, '#sidesline');
    check(/^All 16 sectors differ: [\d,]+ bytes; the first is byte 00 of sector 0\./.test(line ?? ''), `${what}: a replaced track shown against the image's own: ${JSON.stringify(line)}`);
    await press(tab, 'Undo track 17');
    check((await strip(tab))[17] === 'Track 17, blank', `${what}: "Undo track 17" puts track 17 back`);
    const undone = await focused(tab, 'id');
    check(undone === 'replace', `${what}: after "Undo track 17" the focus is on "Replace track 17" (${undone})`);
    await savedpatch({ 3: new03 }, 'track 03 after an undo', 'track 03');
  });

  // By keyboard, while comparing: "Compare with" beside "Disk image", the
  // strip one Tab stop, the arrows inside it, Enter shows both dumps.
  const [gamepath, one] = await images([
    ['GAME.DSK', game],
    ['ONE.DSK', changed(game, [4096 + 7])],
  ]);
  await visiting(
    'compare by keyboard',
    async (tab, what) => {
      await compared(tab, gamepath, [one]);
      await tab.$eval('#image', (e) => e.focus());
      const stops = [];
      for (let i = 0; i < 5; ++i) {
        await tab.keyboard.press('Tab');
        stops.push(await focusname(tab));
      }
      check(alike(stops, ['compare', 'stopcompare', 'useall', 'Track 00, same', 'prefix']), `${what}: Tab stops ${JSON.stringify(stops)}`);
      await tab.keyboard.down('Shift');
      await tab.keyboard.press('Tab');
      await tab.keyboard.up('Shift');
      await tab.keyboard.press('ArrowRight');
      const moved = await focusname(tab);
      await tab.keyboard.press('Enter');
      const line = await nonempty(tab, '#sidesline');
      check(moved === 'Track 01, differs' && line.startsWith('Sector 0 differs: 1 byte, byte 07.'), `${what}: the arrow moves to ${JSON.stringify(moved)}, Enter shows ${JSON.stringify(line)}`);
    },
    { clean: false },
  );

  // axe-core while comparing, a track shown with its bytes marked and a
  // refusal beside it, in the light and the dark scheme.
  const files = [
    ['GAME.DSK', game],
    ['TWO.DSK', changed(game, [3 * 4096, 3 * 4096 + 1, 3 * 4096 + 100])],
    ['SHORT.p6', image(100, 3)],
  ];
  await axeschemes('compare, axe-core', files, async (tab, [path, other, wrong], what, scheme) => {
    await compared(tab, path, [other]);
    await press(tab, 'Track 03, differs');
    await pick(tab, 'Replace track 03', [wrong]);
    await nonempty(tab, '#patchalert');
    await shot(tab, `compare-${scheme}`, true);
  });
});

// Real dumps mended as their owners would: each damage (a track scrambled,
// a track unread, a dump cut short, two tracks swapped) of an image holding
// a small file system, mended from the good dump in two actions after
// choosing both ("Use every differing track", "Save patched image"), then
// read back through its catalog, every file checked, and compared with the
// good dump byte for byte. Then the other ways in: a track from the good
// image itself or from a zip of its tracks, "Undo all", a drop beside the
// strip, an image longer than 35 tracks saved with its tail and ending.
await group('mend_dumps', async () => {
  const { image: good } = diskfs.makedisk(40);
  check(diskfs.read(good).files?.size === 20, 'mend: the good dump reads back, all 20 files');
  const swap = (g, a, b) =>
    copyof(g, (d) => {
      d.set(trackof(g, a), b * tracksize);
      d.set(trackof(g, b), a * tracksize);
    });
  const damages = [
    ['scrambled', copyof(good, (d) => d.set(image(tracksize, 77), 5 * tracksize)), '1 of 35 tracks differs: 05.'],
    ['unread', copyof(good, (d) => d.fill(0xff, 21 * tracksize, 22 * tracksize)), '1 of 35 tracks differs: 21.'],
    ['cut short', good.slice(0, 100000), '11 of 35 tracks differ: 24, 25, 26, 27, 28, 29, 30, 31, 32, 33 and 34.'],
    ['swapped', swap(good, 17, 19), '2 of 35 tracks differ: 17 and 19.Track 17 holds what track 19 holds in good.dsk, and track 19 what 17 holds.'],
  ];
  // Each from a file, and the dump cut short from the server too.
  for (const [[damage, dump, said], from] of [...damages.map((d) => [d, 'file']), [damages[2], 'http']]) {
    const what = `mend a dump ${damage}${over(from)}`;
    check(diskfs.read(dump).damaged !== undefined, `${what}: the damage shows through the file system (${diskfs.read(dump).damaged})`);
    const [dumppath, goodpath] = await images([
      ['dump.dsk', dump],
      ['good.dsk', good],
    ]);
    await visiting(
      what,
      async (tab) => {
        await compared(tab, dumppath, [goodpath]);
        const line = await text(tab, '#comparelook');
        check(line.startsWith(said), `${what}: the page says ${JSON.stringify(line)}`);
        await press(tab, 'Use every differing track from good.dsk');
        const mended = await came(until(tab, 'no track differs', () => document.getElementById('comparelook').textContent.startsWith('The two images are the same')));
        const marks = await strip(tab);
        check(mended && marks.every((m) => !m.includes('differs')), `${what}: after "Use every differing track", no track differs (${JSON.stringify(await text(tab, '#comparelook'))})`);
        check(!(await text(tab, '#comparelook')).includes('short,'), `${what}: the image's words follow the patched bytes: ${JSON.stringify(await text(tab, '#comparelook'))}`);
        await press(tab, 'Save patched image');
        const saved = await savedonly('dump-patched.dsk', what);
        check(equal(saved, good), `${what}: the mended image is the good dump, byte for byte`);
        const back = saved === null ? { damaged: ['nothing saved'] } : diskfs.read(saved);
        check(back.files?.size === 20, `${what}: every file reads back with its checksum (${back.damaged ?? 'all 20'})`);
      },
      { url: await address(from) },
    );
  }

  // The other ways to take a track, the words for each, and the undo.
  {
    const dump = copyof(good, (d) => d.fill(0, 5 * tracksize, 7 * tracksize));
    const tracks = Object.fromEntries(Array.from({ length: trackcount }, (_, n) => [`good${two(n)}.p6`, trackof(good, n)]));
    const [dumppath, goodpath, zippath] = await images([
      ['dump.dsk', dump],
      ['good.dsk', good],
      ['good-tracks.zip', zipSync(tracks)],
    ]);
    await visiting('mend from an image and a zip', async (tab, what) => {
      await pick(tab, 'Disk image', [dumppath]);
      await press(tab, 'Track 05');
      await pick(tab, 'Replace track 05', [goodpath]);
      check((await nonempty(tab, '#patchstatus')) === 'Track 05 is now track 05 of good.dsk. Save the patched image to keep it: dump.dsk itself is not changed.', `${what}: an image's own track: ${JSON.stringify(await text(tab, '#patchstatus'))}`);
      await press(tab, 'Track 06');
      await pick(tab, 'Replace track 06', [zippath]);
      await until(tab, 'track 06 replaced', () => document.getElementById('patchstatus').textContent.startsWith('Track 06'));
      check((await text(tab, '#patchstatus')) === 'Track 06 is now good06.p6 from good-tracks.zip. Save the patched image to keep it: dump.dsk itself is not changed.', `${what}: a zip's track: ${JSON.stringify(await text(tab, '#patchstatus'))}`);
      check((await strip(tab))[5] === 'Track 05, replaced' && (await strip(tab))[6] === 'Track 06, replaced', `${what}: the strip names both replaced`);
      // A drop beside the strip, with tracks replaced, is refused; none is lost.
      await drag(tab, 'drop', 'h2', [['STRAY.DSK', new Uint8Array(10)]]);
      const refusal = await nonempty(tab, '#alert');
      check(refusal === 'Drop the file on Disk image, Compare with or a track.' && (await text(tab, '#look')).startsWith('143,360 bytes') && (await strip(tab))[5] === 'Track 05, replaced', `${what}: a drop beside the controls is refused and the tracks kept: ${JSON.stringify(refusal)}`);
      await press(tab, 'Save patched image');
      const saved = await savedonly('dump-patched.dsk', what);
      check(equal(saved, good) && diskfs.read(saved).files?.size === 20, `${what}: the image saved is the good one, and reads back`);
      await press(tab, 'Undo all');
      check((await text(tab, '#patchstatus')) === 'Every track is back as it is in dump.dsk.' && (await strip(tab)).every((m) => !m.includes('replaced')), `${what}: "Undo all" puts every track back`);
    });
  }

  // An image of 40 tracks, named .img, mended: saved whole, its ending kept.
  const forty = new Uint8Array(40 * tracksize);
  forty.set(good);
  forty.set(image(5 * tracksize, 9), imagebytes);
  forty.fill(0x33, 20 * tracksize, 21 * tracksize);
  const [fortypath, goodpath] = await images([
    ['GAME.img', forty],
    ['good.dsk', good],
  ]);
  await visiting('mend a longer image', async (tab, what) => {
    await compared(tab, fortypath, [goodpath]);
    await press(tab, 'Track 20, differs');
    await press(tab, 'Use track 20 from good.dsk');
    await press(tab, 'Save patched image');
    const saved = await savedonly('GAME-patched.img', what);
    const want = copyof(forty, (w) => w.set(trackof(good, 20), 20 * tracksize));
    check(equal(saved, want), `${what}: every byte kept, the tail too, track 20 from good.dsk (${saved?.length} bytes)`);
    const words = await text(tab, '#patchstatus');
    check(words === 'Saved GAME-patched.img: 163,840 bytes, GAME.img with track 20 replaced; the 20,480 bytes past its 35 tracks are kept. GAME.img itself is not changed. Save GAME-patched.img again', `${what}: ${JSON.stringify(words)}`);
  });
});

// At a phone's width, both dumps show whole lines, 8 bytes each; the
// first byte that differs is on screen when a track is shown; the two
// scroll together.
await group('mend_phone', async () => {
  const [path, otherpath] = await images([
    ['GAME.DSK', game],
    ['OTHER.DSK', changed(game, [3 * tracksize + 3000])],
  ]);
  await visiting(
    'phone',
    async (tab, what) => {
      await compared(tab, path, [otherpath]);
      await press(tab, 'Track 03, differs');
      await nonempty(tab, '#sidesline');
      const seen = await tab.evaluate(() => {
        const pane = document.getElementById('left');
        const mark = pane.querySelector('mark').getBoundingClientRect();
        const box = pane.getBoundingClientRect();
        const inside = (r, b) => r.left >= b.left && r.right <= b.right && r.top >= b.top && r.bottom <= b.bottom;
        const viewport = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
        return {
          inpane: inside(mark, box),
          inview: inside(mark, viewport),
          wide: [...document.querySelectorAll('#left, #right')].every((p) => p.scrollWidth <= p.clientWidth),
          first: pane.textContent.split('\n')[0],
          widths: [...document.querySelectorAll('#left, #right')].map((p) => [p.scrollWidth, p.clientWidth]),
        };
      });
      await shot(tab, 'mend-390');
      check(seen.inpane && seen.inview, `${what}: the first differing byte is on screen, inside its dump (${JSON.stringify(seen)})`);
      check(seen.wide && /^00000000 {2}(?:[0-9a-f]{2} ){7}[0-9a-f]{2} {2}\|.{8}\|$/.test(seen.first), `${what}: whole lines of 8 bytes, no sideways scrolling (${JSON.stringify(seen.first)})`);
      const follows = await tab.evaluate(async () => {
        const [left, right] = [document.getElementById('left'), document.getElementById('right')];
        left.scrollTop = 0;
        await new Promise((done) => setTimeout(done, 100));
        right.scrollTop = 200;
        await new Promise((done) => setTimeout(done, 200));
        return [left.scrollTop, right.scrollTop];
      });
      check(follows[0] === follows[1] && follows[0] > 0, `${what}: scrolling one dump scrolls the other (${follows})`);
    },
    { width: 390, height: 844 },
  );
});

// A shelf of dumps: the first under "Disk image", the rest under "Compare
// with", once the page has drawn their table.
async function shelved(tab, paths) {
  await compared(tab, paths[0], paths.slice(1));
  await until(tab, 'the table', () => document.querySelector('#shelf [role=grid]') !== null);
}

// A shelf of dumps of one disk, made from a seed with a damage plan: the
// table's letters, counts and groups against md5 of the native tool's
// tracks of every dump, worked out here; the merged image against the
// undamaged one, or the refusal naming exactly the tracks without a
// majority; the grid by keyboard.
await group('shelf', async () => {
  const md5 = (bytes) => createHash('md5').update(bytes).digest('hex');
  const blankmd5 = md5(new Uint8Array(tracksize).fill(0xff));
  // From a file, and the first shelf from the server too.
  for (const [seed, count, from] of [
    [1, 5, 'file'],
    [2, 8, 'file'],
    [3, 4, 'file'],
    [1, 5, 'http'],
  ]) {
    const what = `shelf of ${count} dumps, seed ${seed}${over(from)}`;
    const { image: base } = diskfs.makedisk(100 + seed);
    const draw = lcg(seed);
    const next = (n) => (draw() >>> 16) % n;
    // Each dump: damaged in one track, or not at all, or a copy of the one
    // before; the plan's kinds in turn.
    const dumps = [];
    for (let i = 0; i < count; ++i) {
      const d = base.slice();
      const n = 1 + next(trackcount - 1);
      const kind = (i + seed) % 5;
      if (kind === 1) d.set(image(tracksize, seed * 10 + i), n * tracksize);
      if (kind === 2) d.fill(0xff, n * tracksize, (n + 1) * tracksize);
      if (kind === 3) dumps.push(d.slice(0, n * tracksize + 100));
      else if (kind === 4 && i > 0) dumps.push(dumps[i - 1].slice());
      else dumps.push(d);
    }
    const names = dumps.map((_, i) => `d${two(i)}.dsk`);
    const paths = await images(dumps.map((d, i) => [names[i], d]));
    // The native tool's tracks of each dump, as md5 gives them.
    const sums = [];
    for (const [i, d] of dumps.entries()) sums.push((await cuttracks(names[i], d)).map((t) => md5(readFileSync(t))));
    const want = [];
    const tied = [];
    for (let n = 0; n < trackcount; ++n) {
      const counts = new Map();
      for (const row of sums) if (row[n] !== blankmd5) counts.set(row[n], (counts.get(row[n]) ?? 0) + 1);
      const ranked = [...counts].sort((a, b) => b[1] - a[1]);
      if (ranked.length > 1 && ranked[0][1] === ranked[1][1]) tied.push(n);
      const letter = new Map(ranked.map(([sum], i) => [sum, String.fromCharCode(65 + i)]));
      const blanks = sums.filter((row) => row[n] === blankmd5).length;
      want.push(sums.map((row, r) => (row[n] === blankmd5 ? `${names[r]}, track ${two(n)}: blank, ${blanks} of ${count} dumps` : `${names[r]}, track ${two(n)}: version ${letter.get(row[n])}, ${counts.get(row[n])} of ${count} dumps`)));
    }
    await visiting(
      what,
      async (tab) => {
        await shelved(tab, paths);
        const got = await tab.$$eval('#shelf tr', (rows) => rows.slice(1).map((tr) => [...tr.querySelectorAll('td')].map((td) => td.getAttribute('aria-label'))));
        const cells = want[0].map((_, r) => want.map((track) => track[r]));
        const wrong = cells.flat().filter((c, i) => got.flat()[i] !== c);
        check(wrong.length === 0 && got.flat().length === count * trackcount, `${what}: every cell named as md5 of the native tool's tracks says (${wrong.length} wrong${wrong.length ? `, first ${JSON.stringify(wrong[0])}` : ''})`);
        // Dumps the same in every track, named together.
        const alikes = new Map();
        sums.forEach((row, r) => alikes.set(row.join(), [...(alikes.get(row.join()) ?? []), names[r]]));
        const groups = [...alikes.values()].filter((g) => g.length > 1).map((g) => `${g.length === 2 ? g.join(' and ') : `${g.slice(0, -1).join(', ')} and ${g.at(-1)}`} are the same.`);
        const lines = await tab.$$eval('#shelf > p:not([role])', (ps) => ps.map((p) => p.textContent));
        check(alike(lines, groups), `${what}: the dumps alike are named: ${JSON.stringify(lines)}`);
        await press(tab, 'Merge into one image');
        if (tied.length === 0) {
          const merged = await savedonly('d00-merged.dsk', what);
          check(equal(merged, base) && diskfs.read(merged).files?.size === 20, `${what}: the merged image is the undamaged one, and reads back`);
        } else {
          const said = await nonempty(tab, '#shelf [role=status]');
          const named = tied.length === 1 ? `Track ${two(tied[0])} has no majority` : `Tracks ${tied.slice(0, -1).map(two).join(', ')} and ${two(tied.at(-1))} have no majority`;
          check(said.startsWith(named), `${what}: the merge names the tracks without a majority: ${JSON.stringify(said)}`);
        }
        // One Tab stop; the arrows move by cell; a cell chosen shows its track.
        await tab.$eval('#shelf [role=grid] td', (td) => td.focus());
        await tab.keyboard.press('ArrowRight');
        await tab.keyboard.press('ArrowDown');
        const at = await focusname(tab);
        await tab.keyboard.press('Enter');
        const line = await nonempty(tab, '#sidesline');
        check(at === want[1][1] && line !== '', `${what}: the arrows move by cell (${JSON.stringify(at)}), Enter shows the track (${JSON.stringify(line)})`);
        const stops = await tab.$$eval('#shelf [tabindex="0"]', (all) => all.length);
        check(stops === 1, `${what}: the table is one Tab stop (${stops})`);
      },
      { url: await address(from) },
    );
  }
  // axe-core on the table, a cell chosen, and on the mending controls
  // with tracks taken, in both schemes.
  const { image: good } = diskfs.makedisk(50);
  const bad = copyof(good, (d) => d.fill(0xff, 9 * tracksize, 10 * tracksize));
  const files = [
    ['A.dsk', bad],
    ['B.dsk', good],
    ['C.dsk', good],
  ];
  await axeschemes('shelf and mending, axe-core', files, async (tab, paths) => {
    await shelved(tab, paths);
    await tab.$eval('#shelf [role=grid] td', (td) => td.click());
    await nonempty(tab, '#sidesline');
    const ontable = await violations(tab);
    await pick(tab, 'Compare with', [paths[1]]);
    await until(tab, 'one compared', () => document.getElementById('comparelook').textContent.startsWith('1 of 35'));
    await press(tab, 'Use every differing track from B.dsk');
    await press(tab, 'Track 09, replaced, same');
    return ontable;
  });
  // Three dumps that differ everywhere: all 35 named.
  const paths = await images([
    ['A.dsk', image(imagebytes, 1)],
    ['B.dsk', image(imagebytes, 2)],
    ['C.dsk', image(imagebytes, 3)],
  ]);
  await visiting(
    'shelf of three dumps, none alike',
    async (tab, what) => {
      await shelved(tab, paths);
      await press(tab, 'Merge into one image');
      const said = await nonempty(tab, '#shelf [role=status]');
      check(said === 'None of the 35 tracks has a majority: choose a version for each in the table.', `${what}: ${JSON.stringify(said)}`);
      // Several images under "Disk image": no table.
      await pick(tab, 'Disk image', paths.slice(0, 2));
      const words = await text(tab, '#comparelook');
      check(words === 'Choose one image under Disk image and the others under Compare with.' && (await tab.$$('#shelf [role=grid]')).length === 0, `${what}: a batch under "Disk image" is not compared: ${JSON.stringify(words)}`);
    },
    { clean: false },
  );
});

// No accessibility violations, and screenshots at two widths, one with a
// track on show and one of a batch.
await group('axe_screenshots', async () => {
  const [keys] = await images([['GAME.DSK', game]]);
  const batch = await images([
    ['SIDE A.DSK', game],
    ['SIDE B.DSK', image(5000, 2)],
  ]);
  for (const [width, height, paths] of [
    [1280, 800, [keys]],
    [390, 844, [keys]],
    [390, 844, batch],
  ])
    await visiting(
      `axe-core at ${width}px, ${paths.length} images`,
      async (tab, what) => {
        await pick(tab, 'Disk image', paths);
        if (paths.length === 1) await press(tab, 'Track 00');
        const found = await violations(tab);
        check(found.length === 0, `${what}: ${found.join('; ') || 'no violations'}`);
        const fits = await tab.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);
        check(fits, `at ${width}px the page needs no sideways scrolling`);
        await shot(tab, `${width}x${height}${paths.length > 1 ? '-batch' : ''}`, width < 1000);
      },
      { width, height, clean: false },
    );
});

for (const name of groups) if (!ran.has(name)) check(false, `${name}: a group of the list with no body`);
await (await darkfirefox)?.close();
await browser.close();
server?.close();
await fs.rm(work, { recursive: true, force: true });
console.log(`${which}: ${failures === 0 ? 'all checks hold' : `${failures} checks FAILED`}`);
process.exit(failures === 0 ? 0 : 1);
