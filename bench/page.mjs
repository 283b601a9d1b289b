// The page's figures for bench/run: its timed jobs in one headless browser
// (Chromium or Firefox), each set against its floor (bench/floor.js, the
// least work for the same output), the two timed in turn, round by round, in
// two tabs of the one browser, which of them goes first drawn afresh each
// round, so that a spell of load falls on both alike. Each time is taken in
// the tab, from the event that starts the job to what ends it:
//
// - cut: from the click on "Cut into tracks" (a 143,360-byte image chosen)
//   to the zip of its tracks offered;
// - compare: from the change of "Compare with" (a copy of IMAGE with one byte
//   changed in every other track) to the strip marked and the lines saying
//   which tracks differ;
// - save: from the click on "Save patched image", track 00 replaced, to the
//   patched image offered;
// - 1gib: from the choice of a zip of about 1 MiB holding one entry of 1 GiB
//   to the line saying what it holds, and the strip; both tabs loaded
//   afresh between rounds;
// - useall: a dump cut short (IMAGE's first 100,000 bytes, a few tracks
//   damaged) compared with IMAGE whole; from the click on "Use every
//   differing track from good.dsk" to no track of the strip marked as
//   differing; every track put back ("Undo all") between rounds;
// - bigsave: from the click on "Save patched image" to the patched image
//   offered, the image 819,200 bytes (IMAGE, track 20 damaged, then more)
//   and its track 20 taken from IMAGE ("Use track 20 from good.dsk");
// - shelf20, shelf200: dumps of IMAGE (each with a few tracks damaged or
//   blank, drawn from a fixed seed), the first as the Disk image, the rest
//   chosen at once under "Compare with"; from the change to the table drawn
//   with a row a dump; the comparison stopped between rounds;
// - merge: the shelf of 20, from the click on "Merge into one image" to the
//   merged image offered;
// - batch: the page alone, 100 copies of IMAGE chosen at once and cut into
//   one zip, from the click to the zip offered.
//
// BENCH_JOBS (a list of jobs, by comma) runs those alone.
//
// Before its rounds, each job runs once in both tabs and what they made is
// set side by side: the file saved (its name and bytes, a zip's but for the
// times in its headers), the strip's labels, the shelf's cells (letter and
// name) and the job's facts in the words must be the same, or this exits 1
// naming the job and what differs: a floor that skips work is not a floor.
//
// Writes OUT/BROWSER-JOB.times, a line a round: the page's nanoseconds, then
// the floor's (for batch, the page's alone), as bench/interleave.c does.
// OUT keeps the zip of 1 GiB, made once, for the next browser.
//
//   node page.mjs chromium|firefox PAGE.html WEBDIR IMAGE ROUNDS OUT [FLOOR.js]
import { existsSync, rmSync } from 'node:fs';
import { mkdir, mkdtemp, open, readFile, readdir, rename, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launch, packages } from '../tests/launch.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [which, page, webdir, image, rounds, out, floorscript = join(here, 'floor.js')] = process.argv.slice(2);
// The page's own bundling, from web/ (where its esbuild is).
const { bundle, inline } = await import(pathToFileURL(resolve(webdir, 'bundle.mjs')));
if (!['chromium', 'firefox'].includes(which) || out === undefined) {
  console.error('usage: node page.mjs chromium|firefox PAGE.html WEBDIR IMAGE ROUNDS OUT [FLOOR.js]');
  process.exit(2);
}
const { Zip, ZipDeflate } = await import(pathToFileURL(packages(webdir).resolve('fflate')));

const entrybytes = 2 ** 30;
const batchimages = 100;
const batchrounds = 7;
// Rounds of the 1 GiB zip, which loads both tabs again each time and takes
// the page a few hundred milliseconds.
const hugerounds = Math.max(5, Math.ceil(Number(rounds) / 4));
// The shelves' dumps, and the seed their damage is drawn from; the dump
// cut short, and the big image with the track taken into it.
const shelves = { small: 20, big: 200, seed: 2027 };
const mended = { shortbytes: 100000, bigbytes: 819200, track: 20 };
const chosenjobs = process.env.BENCH_JOBS ? new Set(process.env.BENCH_JOBS.split(',')) : null;
const wanted = (job) => chosenjobs === null || chosenjobs.has(job);
// The first rounds of each job compile and warm up; the first of them is
// the one whose outputs are set side by side.
const warmups = 3;
const progress = (line) => console.error(`bench/page.mjs: ${which}: ${line}`);
// BENCH_DEBUG=1 shows what the tabs say on their consoles.
const debug = process.env.BENCH_DEBUG === '1';

class Differ extends Error {}
// Thrown when the jobs asked for are done before the batch.
class Done extends Error {}

// The floor page: floor.html with its script bundled in, as the page's is.
const floorbundle = await bundle(floorscript, { nodePaths: [join(webdir, 'node_modules')] });
const work = await mkdtemp(join(tmpdir(), 'trakcut-bench-'));
// Gone however this ends, but for a signal.
process.on('exit', () => rmSync(work, { recursive: true, force: true }));
const downloads = join(work, 'downloads');
await mkdir(downloads);
await mkdir(out, { recursive: true });

const floorpage = join(work, 'floor.html');
const floortemplate = await readFile(join(here, 'floor.html'), 'utf8');
await writeFile(floorpage, floortemplate.replace('@SCRIPT@', () => inline(floorbundle.outputFiles[0].text)));

// The zip of one entry of 1 GiB, written as fflate deflates it, a MiB of
// the entry at a time: first an image whose every third track is blank
// (which the strip shows, so a floor that inflates nothing is found out),
// then zeros.
async function writehuge(path, head) {
  const parts = [];
  const zip = new Zip((error, data) => {
    if (error) throw error;
    parts.push(data);
  });
  const entry = new ZipDeflate('HUGE.DSK', { level: 6 });
  zip.add(entry);
  entry.push(head);
  const mib = new Uint8Array(2 ** 20);
  for (let at = head.length; at < entrybytes; at += mib.length) entry.push(mib.subarray(0, Math.min(mib.length, entrybytes - at)), at + mib.length >= entrybytes);
  zip.end();
  const file = await open(`${path}.part`, 'w');
  for (const part of parts) await file.write(part);
  await file.close();
  await rename(`${path}.part`, path);
}
const imagebytes = await readFile(image);
const huge = join(out, 'HUGE.zip');
if (wanted('1gib') && !existsSync(huge)) {
  progress('making a zip of one entry of 1 GiB');
  const head = Uint8Array.from(imagebytes);
  for (let t = 0; t < 35; t += 3) head.fill(0xff, t * 4096, (t + 1) * 4096);
  await writehuge(huge, head);
}
// Two others for "Compare with", chosen in turn so that each choice is a
// change, each with a byte changed in every other track (the even tracks
// in one, the odd in the other), so that some tracks are the same and are
// read to their end; a track for "Replace track 00"; the batch's copies.
const others = [];
for (const n of [1, 2]) {
  const other = Uint8Array.from(imagebytes);
  for (let t = n % 2; t < 35; t += 2) other[t * 4096 + n] ^= 0xff;
  others.push(join(work, `OTHER${n}.DSK`));
  await writeFile(others.at(-1), other);
}
const newtrack = join(work, 'NEW00.p6');
await writeFile(newtrack, new Uint8Array(4096));
// A seeded draw, the same every run (mulberry32).
function seeded(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) | 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32;
  };
}
const draw = seeded(shelves.seed);
const pick = (n) => Math.floor(draw() * n);
// Damages track t of bytes: a few bytes changed, or (one time in four) the
// track blank, as a dump that could not read it has it.
function damage(bytes, t) {
  if (draw() < 0.25) bytes.fill(0xff, t * 4096, (t + 1) * 4096);
  else for (let k = 0; k < 4; ++k) bytes[t * 4096 + pick(4096)] ^= 1 + pick(255);
}
const good = join(work, 'good.dsk');
await writeFile(good, imagebytes);
const short = Uint8Array.from(imagebytes.subarray(0, mended.shortbytes));
for (const t of [3, 11, 17]) for (let k = 0; k < 4; ++k) short[t * 4096 + pick(4096)] ^= 1 + pick(255);
const shortimage = join(work, 'short.dsk');
await writeFile(shortimage, short);
const big = new Uint8Array(mended.bigbytes);
big.set(imagebytes);
for (let at = imagebytes.length; at < mended.bigbytes; ++at) big[at] = pick(256);
big[mended.track * 4096 + 7] ^= 0xff;
const bigimage = join(work, 'BIG.DSK');
await writeFile(bigimage, big);
const dumps = [];
for (let n = 0; n < shelves.big; ++n) {
  const dump = Uint8Array.from(imagebytes);
  for (let k = 1 + pick(3); k > 0; --k) damage(dump, pick(35));
  dumps.push(join(work, 'shelf', `dump${String(n).padStart(3, '0')}.dsk`));
  await mkdir(dirname(dumps.at(-1)), { recursive: true });
  await writeFile(dumps.at(-1), dump);
}
const copies = [];
for (let n = 0; n < batchimages; ++n) {
  copies.push(join(work, 'batch', `IMAGE${n}.DSK`));
  await mkdir(dirname(copies.at(-1)), { recursive: true });
  await writeFile(copies.at(-1), imagebytes);
}

const browser = await launch(webdir, which, {
  downloads,
  profile: join(work, 'profile'),
  // performance.now() to the microsecond, not rounded to the millisecond:
  // the floors take a few.
  prefs: { 'privacy.reduceTimerPrecision': false },
  protocolTimeout: 60000,
});

// Polls fn in the tab (through the driver, never by eval in the page,
// whose policy forbids it) until it is true.
async function until(tab, what, fn, ...args) {
  const start = Date.now();
  while (!(await tab.evaluate(fn, ...args))) {
    if (Date.now() - start > 20000) throw new Error(`no ${what} within 20 s`);
    await new Promise((wake) => setTimeout(wake, 10));
  }
}

// Arms a clock in the tab: from the next change event, or, given a
// selector start, from the click on it (made here, the clock started by the
// click's own event), until the element box (a selector) is done: holds a
// link to save what was made (link, the box emptied first), any text (text,
// the same), no button whose name ends in "differs" (nodiffers), or a
// table of rows dumps (rows). Returns a function that waits for it:
// milliseconds.
async function clock(tab, box, done, start, rows) {
  await tab.evaluate(
    (box, done, event, rows) => {
      const element = document.querySelector(box);
      if (done === 'link' || done === 'text') element.textContent = '';
      const finished = {
        link: () => element.querySelector('a[download]') !== null,
        text: () => element.textContent !== '',
        nodiffers: () => [...element.querySelectorAll('button')].every((b) => !b.getAttribute('aria-label').endsWith('differs')),
        rows: () => element.querySelectorAll('[role=grid] th[scope=row]').length === rows,
      }[done];
      window.benchclock = new Promise((finish, fail) => {
        let began = performance.now();
        setTimeout(() => fail(new Error(`${box} not ${done} within 20 s`)), 20000);
        document.addEventListener(
          event,
          () => {
            began = performance.now();
          },
          { capture: true, once: true },
        );
        new MutationObserver((_, observer) => {
          if (finished()) {
            observer.disconnect();
            finish(performance.now() - began);
          }
        }).observe(element, { childList: true, subtree: true, characterData: true, attributes: true });
      });
    },
    box,
    done,
    start === undefined ? 'change' : 'click',
    rows,
  );
  if (start !== undefined)
    await tab.evaluate((selector) => {
      document.querySelector(selector).click();
    }, start);
  return () => tab.evaluate(() => window.benchclock);
}

const upload = async (tab, selector, ...files) => (await tab.$(selector)).uploadFile(...files);
const chooseimage = async (tab, ...files) => {
  await upload(tab, '#image', ...files);
  await until(tab, 'look at the image', () => document.getElementById('look').textContent !== '');
};
// The strip's buttons: label, classes, text.
const stripof = (tab) => tab.$$eval('#strip button', (all) => all.map((b) => [b.getAttribute('aria-label'), b.className, b.textContent]));
const textof = (tab, selector) => tab.evaluate((selector) => document.querySelector(selector).innerText.trim(), selector);
// The shelf's cells: letter and name.
const shelfof = (tab) => tab.$$eval('#shelf [role=grid] td', (all) => all.map((td) => [td.textContent, td.getAttribute('aria-label')]));
const visible = (tab, id) => until(tab, `#${id}`, (id) => !document.getElementById(id).hidden, id);
const press = (tab, selector) => tab.evaluate((selector) => document.querySelector(selector).click(), selector);
// A shelf of count dumps: the first under "Disk image", the rest chosen at
// once under "Compare with", timed to the table drawn.
const shelfjob = (count) => ({
  rounds: count === shelves.big ? hugerounds : Number(rounds),
  setup: (tab) => chooseimage(tab, dumps[0]),
  round: async (tab) => {
    const drawn = await clock(tab, '#shelf', 'rows', undefined, count);
    await upload(tab, '#compare', ...dumps.slice(1, count));
    return drawn();
  },
  after: (tab) => press(tab, '#stopcompare'),
  made: async (tab) => ({ shelf: await shelfof(tab) }),
  facts: () => [],
});

// The one file saved since the folder was emptied, once it is complete:
// its name and bytes.
async function saved() {
  const start = Date.now();
  for (;;) {
    const names = await readdir(downloads);
    const partial = names.some((name) => /\.(crdownload|part)$/.test(name));
    if (!partial && names.length === 1) {
      const bytes = await readFile(join(downloads, names[0]));
      if (bytes.length > 0) return { name: names[0], bytes };
    }
    if (names.length > 1 && !partial) throw new Differ(`${names.length} files saved where one was: ${names.join(', ')}`);
    if (Date.now() - start > 20000) throw new Differ(`nothing saved within 20 s (${names.join(', ') || 'no file'})`);
    await new Promise((wake) => setTimeout(wake, 20));
  }
}
async function emptydownloads() {
  for (const name of await readdir(downloads)) await rm(join(downloads, name), { force: true });
}
// The files saved by rounds go; those still being written are left be.
async function clearsaved() {
  for (const name of await readdir(downloads)) if (!/\.(crdownload|part)$/.test(name)) await rm(join(downloads, name), { force: true });
}

// A zip with the times in its headers (local and central) set to zero.
function untimed(zip) {
  const bytes = Uint8Array.from(zip);
  const data = new DataView(bytes.buffer);
  for (let at = 0; at + 4 <= bytes.length; ) {
    const signature = data.getUint32(at, true);
    if (signature === 0x04034b50) {
      bytes.fill(0, at + 10, at + 14);
      at += 30 + data.getUint16(at + 26, true) + data.getUint16(at + 28, true) + data.getUint32(at + 18, true);
    } else if (signature === 0x02014b50) {
      bytes.fill(0, at + 12, at + 16);
      at += 46 + data.getUint16(at + 28, true) + data.getUint16(at + 30, true) + data.getUint16(at + 32, true);
    } else break;
  }
  return bytes;
}
const same = (a, b) => a.length === b.length && a.every((byte, i) => byte === b[i]);

// The jobs: how each is set up in a tab, run once there (timed), and what
// it made.
const jobs = {
  cut: {
    setup: (tab) => chooseimage(tab, image),
    round: async (tab) => (await clock(tab, '#status', 'link', 'button[type=submit]'))(),
    made: async (tab) => ({ saved: await saved(), words: await textof(tab, '#status') }),
    facts: (made) => [made.saved.name],
  },
  compare: {
    setup: (tab) => chooseimage(tab, image),
    round: async (tab, i) => {
      const shown = await clock(tab, '#comparelook', 'text');
      await upload(tab, '#compare', others[i % 2]);
      return shown();
    },
    made: async (tab) => ({ words: await textof(tab, '#comparelook'), strip: await stripof(tab) }),
    facts: () => [],
  },
  save: {
    setup: async (tab) => {
      await chooseimage(tab, image);
      // The page shows "Replace track 00" once track 00 is shown.
      await tab.evaluate(() => document.querySelector('#strip button')?.click());
      await upload(tab, '#replace', newtrack);
      await until(tab, '"Save patched image"', () => !document.getElementById('savepatched').hidden);
    },
    round: async (tab) => (await clock(tab, '#patchstatus', 'link', '#savepatched'))(),
    made: async (tab) => ({ saved: await saved(), words: await textof(tab, '#patchstatus') }),
    facts: (made) => [made.saved.name],
  },
  '1gib': {
    setup: async () => {},
    round: async (tab) => {
      const shown = await clock(tab, '#look', 'text');
      await upload(tab, '#image', huge);
      const ms = await shown();
      return ms;
    },
    // Loaded afresh, not reloaded: a reload in Firefox puts the zip back in
    // the box, and choosing it again is then no change.
    after: (tab, url) => tab.goto(url),
    made: async (tab) => ({ words: await textof(tab, '#look'), strip: await stripof(tab) }),
    facts: () => [`${new Intl.NumberFormat('en').format(entrybytes)} bytes`],
  },
  useall: {
    setup: async (tab) => {
      await chooseimage(tab, shortimage);
      await upload(tab, '#compare', good);
      await visible(tab, 'useall');
    },
    round: async (tab) => (await clock(tab, '#strip', 'nodiffers', '#useall'))(),
    after: (tab) => press(tab, '#undoall'),
    made: async (tab) => ({ strip: await stripof(tab) }),
    facts: () => [],
  },
  bigsave: {
    setup: async (tab) => {
      await chooseimage(tab, bigimage);
      await upload(tab, '#compare', good);
      await until(tab, 'the comparison', () => document.getElementById('comparelook').textContent !== '');
      await press(tab, `#strip button:nth-child(${mended.track + 1})`);
      await visible(tab, 'usetrack');
      await press(tab, '#usetrack');
      await visible(tab, 'savepatched');
    },
    round: async (tab) => (await clock(tab, '#patchstatus', 'link', '#savepatched'))(),
    made: async (tab) => ({ saved: await saved(), words: await textof(tab, '#patchstatus') }),
    facts: (made) => [made.saved.name],
  },
  shelf20: shelfjob(shelves.small),
  shelf200: shelfjob(shelves.big),
  merge: {
    setup: async (tab) => {
      await chooseimage(tab, dumps[0]);
      await upload(tab, '#compare', ...dumps.slice(1, shelves.small));
      await until(tab, 'the shelf', () => document.querySelector('#shelf [role=status]') !== null);
    },
    round: async (tab) => (await clock(tab, '#shelf [role=status]', 'link', '#shelf button'))(),
    made: async (tab) => ({ saved: await saved(), words: await textof(tab, '#shelf [role=status]') }),
    facts: (made) => [made.saved.name],
  },
};

// Sets what the page made beside what the floor made: the file saved (its
// name and bytes, a zip's but for the times in its headers) and the
// strip's labels the same, and the job's facts (the name saved, the size
// of the entry) in the page's words. The rest of the words are the page's
// own to choose.
function differences(job, facts, pagemade, floormade) {
  const wrong = [];
  const shown = (v) => (v instanceof Uint8Array ? `${v.length} bytes` : JSON.stringify(v)?.slice(0, 400));
  const first = (x, y) => x.findIndex((byte, i) => byte !== y[i]);
  const differ = (what, a, b) => wrong.push(`  ${what}: the page's ${shown(a)}\n  ${what}: the floor's ${shown(b)}`);
  const [a, b] = [pagemade.saved, floormade.saved];
  if (a !== undefined) {
    if (a.name !== b.name) differ('the name saved', a.name, b.name);
    const bytes = (file) => (file.name.endsWith('.zip') ? untimed(file.bytes) : file.bytes);
    if (!same(bytes(a), bytes(b))) differ(`the bytes saved (the first that differs: byte ${first(bytes(a), bytes(b))})`, a.bytes, b.bytes);
  }
  // The strip's buttons and the shelf's cells, said from the first that
  // differs.
  for (const [what, list] of [['the strip', 'strip'], ["the shelf's cells", 'shelf']]) {
    const [mine, theirs] = [pagemade[list] ?? [], floormade[list] ?? []];
    if (JSON.stringify(mine) === JSON.stringify(theirs)) continue;
    const at = Math.max(0, mine.findIndex((item, i) => JSON.stringify(item) !== JSON.stringify(theirs[i])));
    differ(`${what} (${mine.length} and ${theirs.length}; the first that differs: ${at})`, mine.slice(at, at + 3), theirs.slice(at, at + 3));
  }
  for (const fact of facts(floormade)) {
    if (!floormade.words.includes(fact)) differ('a fact', floormade.words, fact);
    if (!pagemade.words.includes(fact)) differ('a fact', pagemade.words, fact);
  }
  if (wrong.length > 0) throw new Differ(`the ${job} floor made other output than the page:\n${wrong.join('\n')}`);
}

const pagetab = await browser.newPage();
const floortab = await browser.newPage();
const tabs = [
  { tab: pagetab, url: pathToFileURL(page).href },
  { tab: floortab, url: pathToFileURL(floorpage).href },
];
if (debug)
  for (const { tab, url } of tabs) {
    tab.on('console', (message) => console.error(`${url}: console: ${message.text()}`));
    tab.on('pageerror', (error) => console.error(`${url}: error: ${error.message}`));
  }
let status = 0;
try {
  for (const [job, { setup, round, made, after, facts, rounds: jobrounds }] of Object.entries(jobs)) {
    if (!wanted(job)) continue;
    const count = job === '1gib' ? hugerounds : (jobrounds ?? Number(rounds));
    progress(`${job}, ${count} rounds against the floor`);
    for (const { tab, url } of tabs) {
      await tab.goto(url);
      await setup(tab);
    }
    // The check: each tab's first run, its output kept.
    const outputs = [];
    for (const { tab, url } of tabs) {
      await tab.bringToFront();
      await emptydownloads();
      await round(tab, 0);
      outputs.push(await made(tab));
      await after?.(tab, url);
    }
    differences(job, facts, ...outputs);
    const lines = [];
    for (let i = 1; i < count + warmups; ++i) {
      const ms = [0, 0];
      for (const side of Math.random() < 0.5 ? [0, 1] : [1, 0]) {
        const { tab, url } = tabs[side];
        await tab.bringToFront();
        ms[side] = await round(tab, i);
        await after?.(tab, url);
      }
      if (i >= warmups) lines.push(ms.map((m) => Math.round(m * 1e6)).join(' '));
      await clearsaved();
    }
    await writeFile(join(out, `${which}-${job}.times`), `${lines.join('\n')}\n`);
  }
  if (!wanted('batch')) throw new Done();
  progress(`a batch of ${batchimages} images, ${batchrounds} rounds`);
  await pagetab.goto(pathToFileURL(page).href);
  await pagetab.bringToFront();
  await chooseimage(pagetab, ...copies);
  const lines = [];
  for (let i = 0; i < batchrounds + 1; ++i) {
    const ms = await (await clock(pagetab, '#status', 'link', 'button[type=submit]'))();
    if (i >= 1) lines.push(String(Math.round(ms * 1e6)));
    await clearsaved();
  }
  await writeFile(join(out, `${which}-batch.times`), `${lines.join('\n')}\n`);
} catch (error) {
  if (error instanceof Differ) {
    console.error(`bench/page.mjs: ${which}: ${error.message}`);
    status = 1;
  } else if (!(error instanceof Done)) throw error;
} finally {
  await browser.close();
}
process.exit(status);
