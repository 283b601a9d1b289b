// The page's figures for bench/run: the median time, over ROUNDS cuts in
// headless Chromium, from the click on "Cut into tracks" to the zip being
// ready, for a 143,360-byte image; or, given BATCH, for that many copies of
// it chosen at once and cut into one zip.
//
//   node page.mjs PAGE.html WEBDIR IMAGE ROUNDS [BATCH]
import { accessSync, constants } from 'node:fs';
import { copyFile, mkdtemp, rm } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { delimiter, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [page, webdir, image, rounds, batch] = process.argv.slice(2);
const need = createRequire(resolve(webdir, 'package.json'));
const puppeteer = (await import(pathToFileURL(need.resolve('puppeteer-core')))).default;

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
for (let n = 0; n < Number(batch ?? 1); ++n) {
  images.push(batch === undefined ? image : join(copies, `IMAGE${n}.DSK`));
  if (batch !== undefined) await copyFile(image, images.at(-1));
}
await (await tab.$('#image')).uploadFile(...images);
await tab.waitForFunction(() => document.getElementById('look').textContent !== '');
const times = [];
for (let i = 0; i < Number(rounds) + 3; ++i) {
  const ms = await tab.evaluate(
    () =>
      new Promise((done) => {
        const status = document.getElementById('status');
        status.textContent = '';
        const start = performance.now();
        new MutationObserver((_, observer) => {
          if (status.textContent.includes(' cut into ')) {
            observer.disconnect();
            done(performance.now() - start);
          }
        }).observe(status, { childList: true, subtree: true, characterData: true });
        document.querySelector('button[type=submit]').click();
      }),
  );
  if (i >= 3) times.push(ms); // the first cuts compile the module
}
await browser.close();
await rm(copies, { recursive: true, force: true });
times.sort((a, b) => a - b);
const mid = times.length >> 1;
console.log(times.length % 2 ? times[mid] : (times[mid - 1] + times[mid]) / 2);
