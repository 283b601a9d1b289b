// Debian's Chromium or Firefox ESR, headless, launched through puppeteer-core
// from web/'s own packages (never a browser of its own), saving what a page
// offers into one folder: the one launcher of the browser tests
// (tests/browser.mjs) and the bench (bench/page.mjs).
import { accessSync, constants } from 'node:fs';
import { createRequire } from 'node:module';
import { delimiter, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

// The programs each browser may be installed as, in the order looked for.
const programs = { chromium: ['chromium', 'chromium-browser'], firefox: ['firefox-esr', 'firefox'] };
const chromiumargs = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];

// The first of names on PATH that can be run, as a path; null if none.
export function onpath(names) {
  for (const name of names)
    for (const dir of (process.env.PATH ?? '').split(delimiter)) {
      try {
        accessSync(join(dir, name), constants.X_OK);
        return join(dir, name);
      } catch {}
    }
  return null;
}

// A require() of the packages web/ pins (WEBDIR/node_modules).
export const packages = (webdir) => createRequire(resolve(webdir, 'package.json'));

// Launches which (chromium or firefox) headless, its profile in the folder
// profile, saving downloads into downloads. prefs are more of Firefox's
// preferences (the bench's turn off its timer rounding), more any other
// option of puppeteer's launch.
export async function launch(webdir, which, { downloads, profile, prefs = {}, ...more }) {
  const puppeteer = (await import(pathToFileURL(packages(webdir).resolve('puppeteer-core')))).default;
  const executablePath = onpath(programs[which]);
  if (executablePath === null) throw new Error(`none of ${programs[which].join(', ')} is on PATH`);
  const own =
    which === 'chromium'
      ? { browser: 'chrome', args: [...chromiumargs, ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])] }
      : {
          browser: 'firefox',
          extraPrefsFirefox: {
            'browser.download.folderList': 2,
            'browser.download.dir': downloads,
            'browser.download.useDownloadDir': true,
            'browser.download.always_ask_before_handling_new_types': false,
            ...prefs,
          },
        };
  return puppeteer.launch({
    ...own,
    executablePath,
    // A desktop session's UTF-8 locale, whatever this shell's: under the C
    // locale Chromium saves a name outside ASCII with its characters replaced.
    env: { ...process.env, LC_ALL: 'C.UTF-8' },
    headless: true,
    userDataDir: profile,
    downloadBehavior: { policy: 'allow', downloadPath: downloads },
    ...more,
  });
}
