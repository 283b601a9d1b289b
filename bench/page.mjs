// The page's figures for bench/run: the median time, over ROUNDS cuts in
// headless Chromium, from the click on "Cut into tracks" to the zip being
// ready, for a 143,360-byte image; or, given BATCH, for that many copies of
// it chosen at once and cut into one zip; or, given "1gib", from the choice
// of a zip of about 1 MiB holding one entry of 1 GiB to the page's verdict
// on it, which only the entry's first 143,360 bytes are inflated for. Given
// "compare", the time from choosing an image under "Compare with" (a copy
// of IMAGE with one byte changed in each track) to the strip and the line
// saying how many tracks differ; given "save", from the click on "Save
// patched image", with track 00 replaced, to the patched image offered.
//
//   node page.mjs PAGE.html WEBDIR IMAGE ROUNDS [BATCH|1gib|compare|save]
import { accessSync, constants } from 'node:fs';
import { copyFile, mkdtemp, open, readFile, rm, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { delimiter, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [page, webdir, image, rounds, mode] = process.argv.slice(2);
const need = createRequire(resolve(webdir, 'package.json'));
const puppeteer = (await import(pathToFileURL(need.resolve('puppeteer-core')))).default;
const { Zip, ZipDeflate } = await import(pathToFileURL(need.resolve('fflate')));
// The zip of 1 GiB, or a batch of that many copies, or one image.
let huge = false;
let batch;
if (mode === '1gib') huge = true;
else if (/^\d+$/.test(mode ?? '')) batch = Number(mode);
const entrybytes = 2 ** 30;

const chromium = (process.env.PATH ?? '')
  .split(delimiter)
  .flatMap((dir) => ['chromium', 'chromium-browser'].map((name) => join(dir, name)))
  .find((path) => {
    try {
      accessSync(path, constants.X_OK);
      return true;
    } catch {
      return false;
    }
  });
const browser = await puppeteer.launch({
  browser: 'chrome',
  executablePath: chromium,
  headless: true,
  userDataDir: await mkdtemp(join(tmpdir(), 'trakcut-bench-')),
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
  downloadBehavior: { policy: 'deny' },
});
const tab = await browser.newPage();
await tab.goto(pathToFileURL(page).href);
const copies = await mkdtemp(join(tmpdir(), 'trakcut-batch-'));
const images = [];
// The zip of one entry of zeros, written as fflate deflates it, a MiB of
// the entry at a time.
async function writehuge(path) {
  const file = await open(path, 'w');
  const parts = [];
  const zip = new Zip((error, data) => {
    if (error) throw error;
    parts.push(data);
  });
  const entry = new ZipDeflate('HUGE.DSK', { level: 6 });
  zip.add(entry);
  const mib = new Uint8Array(2 ** 20);
  for (let at = 0; at < entrybytes; at += mib.length) entry.push(mib, at + mib.length >= entrybytes);
  zip.end();
  for (const part of parts) await file.write(part);
  await file.close();
}
if (huge) {
  images.push(join(copies, 'HUGE.zip'));
  await writehuge(images[0]);
} else
  for (let n = 0; n < (batch ?? 1); ++n) {
    images.push(batch === undefined ? image : join(copies, `IMAGE${n}.DSK`));
    if (batch !== undefined) await copyFile(image, images.at(-1));
  }
// The zip is chosen afresh in each round; an image once, here.
if (!huge) {
  await (await tab.$('#image')).uploadFile(...images);
  await tab.waitForFunction(() => document.getElementById('look').textContent !== '');
}

// Times, in the page, from a click on the element start (or, with start
// empty, from the next change event: a file chosen) until the element of
// that id holds text with done in it: milliseconds.
const timed = (id, done, start) =>
  tab.evaluate(
    (id, done, start) =>
      new Promise((finish) => {
        const box = document.getElementById(id);
        box.textContent = '';
        let began = performance.now();
        if (start === '')
          document.addEventListener(
            'change',
            () => {
              began = performance.now();
            },
            { capture: true, once: true },
          );
        new MutationObserver((_, observer) => {
          if (box.textContent.includes(done)) {
            observer.disconnect();
            finish(performance.now() - began);
          }
        }).observe(box, { childList: true, subtree: true, characterData: true });
        if (start !== '') document.querySelector(start).click();
      }),
    id,
    done,
    start,
  );

// Two others for "Compare with", chosen in turn so that each choice is a
// change; for "save", track 00 replaced first.
const others = [];
if (mode === 'compare') {
  const bytes = await readFile(image);
  for (const n of [1, 2]) {
    const other = Uint8Array.from(bytes);
    for (let t = 0; t < 35; ++t) other[t * 4096 + n] ^= 0xff;
    others.push(join(copies, `OTHER${n}.DSK`));
    await writeFile(others.at(-1), other);
  }
}
if (mode === 'save') {
  await writeFile(join(copies, 'NEW00.p6'), new Uint8Array(4096));
  await tab.click('#strip button');
  await (await tab.$('#replace')).uploadFile(join(copies, 'NEW00.p6'));
  await tab.waitForFunction(() => !document.getElementById('savepatched').hidden);
}
const times = [];
// The first rounds compile the module (with the zip, warm the page up).
const warmups = huge ? 1 : 3;
for (let i = 0; i < Number(rounds) + warmups; ++i) {
  let ms;
  if (huge) {
    // From the choice (the input's change) to the verdict in the look,
    // the page loaded again for the next.
    const shown = timed('look', ' bytes', '');
    await (await tab.$('#image')).uploadFile(...images);
    ms = await shown;
    await tab.reload();
  } else if (mode === 'compare') {
    const shown = timed('comparelook', ' of 35 tracks differ', '');
    await (await tab.$('#compare')).uploadFile(others[i % 2]);
    ms = await shown;
  } else if (mode === 'save') ms = await timed('patchstatus', 'Saved ', '#savepatched');
  else ms = await timed('status', ' cut into ', 'button[type=submit]');
  if (i >= warmups) times.push(ms);
}
await browser.close();
await rm(copies, { recursive: true, force: true });
times.sort((a, b) => a - b);
const mid = times.length >> 1;
console.log(times.length % 2 ? times[mid] : (times[mid - 1] + times[mid]) / 2);
