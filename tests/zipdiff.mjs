// The page's zip reader (web/zipread.js) against Python's zipfile, zip by
// zip: zipdiff.py makes the zips, each from a recipe of its seed, and says
// what Python makes of each; this reads each with the page's module and
// compares. They agree when both give the same entries in the same order,
// each with the same name, size and bytes (by SHA-256), or both refuse
// the zip, for whatever reasons.
//
//   node zipdiff.mjs [SEED [COUNT]] [--keep DIR] [--only I] [--plant]
//
// SEED is 41 and COUNT 2000 unless given. --keep writes the zips to DIR
// and leaves them there; --only checks zip I alone; --plant drops the last
// byte of the first entry the module reads, to show that the check sees
// it. Prints the seed first, a line of progress every few seconds, each
// disagreement with its zip's recipe, both verdicts and the command that
// makes that zip again, and last "N passed, N failed". Exits 1 on any
// disagreement, on a zip the module fails on other than by refusing it,
// or when zipdiff.py fails.
//
// Where the two differ by design, the Python side is made to say what the
// page does, in zipdiff.py:
// - A name held twice: zipfile reads both entries (the second hides the
//   first by name); the page refuses the zip, so a namelist with a name
//   twice counts as a refusal.
// - An entry's bytes fewer than its directory size: zipfile gives them
//   as they are when their CRC matches; the page refuses them, and so a
//   read whose length is not the directory's counts as a refusal.
// - Methods: the page inflates with the platform's DecompressionStream,
//   stored and deflated only, so only those are made (and the AES
//   encryption bsdtar writes, which both refuse as locked).
// What each checks of a local header against the directory: zipfile its
//   signature and its name (as its own UTF-8 flag decodes it), taking all
//   else from the directory; the module (zip.js with checkLocalDirectory)
//   its signature, name, and more, as the results show. A zip whose local
//   header tells other sizes, CRC or flags than the directory is left for
//   the two to judge, not excluded.
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import * as fs from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { ZipRefusal, entriesof, readentry } from '../web/zipread.js';

const here = dirname(fileURLToPath(import.meta.url));
const generator = join(here, 'zipdiff.py');
const defaultseed = '41';
const defaultcount = 2000;
// How often a line of progress is printed, and how long one zip may take
// the module before it counts as hung.
const progressms = 5000;
const hangms = 60000;
// How many entries of a verdict a disagreement prints.
const shown = 6;

function usage(message) {
  process.stderr.write(`zipdiff: ${message}\nusage: node zipdiff.mjs [SEED [COUNT]] [--keep DIR] [--only I] [--plant]\n`);
  process.exit(2);
}

function parse(argv) {
  const options = { seed: defaultseed, count: defaultcount, keep: undefined, only: undefined, plant: false };
  const plain = [];
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (arg === '--keep' || arg === '--only') {
      if (i + 1 >= argv.length) usage(`${arg} needs a value`);
      options[arg.slice(2)] = argv[++i];
    } else if (arg === '--plant') options.plant = true;
    else if (arg.startsWith('--')) usage(`unknown option ${arg}`);
    else plain.push(arg);
  }
  if (plain.length > 2) usage('too many arguments');
  if (plain[0] !== undefined) options.seed = plain[0];
  if (plain[1] !== undefined) options.count = Number(plain[1]);
  if (!Number.isInteger(options.count) || options.count < 1) usage(`bad count ${plain[1]}`);
  if (options.only !== undefined) {
    options.only = Number(options.only);
    if (!Number.isInteger(options.only) || options.only < 0) usage('bad --only');
  }
  return options;
}

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// Fails the promise if it has not settled in ms.
function within(promise, ms) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(Object.assign(new Error(`no answer in ${ms / 1000} s`), { hung: true })), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// The planted fault: the first entry read with bytes loses its last.
let planted = false;
function plant(bytes) {
  if (planted || bytes.length === 0) return bytes;
  planted = true;
  return bytes.subarray(0, bytes.length - 1);
}

// What the module makes of the zip: its entries as [path, size, sha256],
// or {refused} with the reason, or {crashed} with what it threw.
async function moduleverdict(data, plantfault) {
  try {
    const entries = await entriesof(new Blob([data]));
    const out = [];
    for (const item of entries) {
      if (item.folder) {
        out.push([item.path, item.size, sha256(new Uint8Array())]);
        continue;
      }
      const read = await readentry(item);
      let bytes = read instanceof Uint8Array ? read : read.bytes;
      if (read.checked === false) return { crashed: `${item.path}: read whole but not checked` };
      if (plantfault) bytes = plant(bytes);
      out.push([item.path, item.size, sha256(bytes)]);
    }
    return { entries: out };
  } catch (error) {
    if (error instanceof ZipRefusal) return { refused: `${error.reason}${error.path === undefined ? '' : `: ${error.path}`}` };
    return { crashed: String(error?.stack ?? error) };
  }
}

// Whether the two verdicts agree, and if not, where they part.
function compare(python, module) {
  if (module.crashed) return `the module failed: ${module.crashed}`;
  if (python.refused && module.refused) return null;
  if (python.refused) return 'Python refuses the zip, the module reads it';
  if (module.refused) return 'the module refuses the zip, Python reads it';
  const [a, b] = [python.entries, module.entries];
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const [x, y] = [JSON.stringify(a[i]), JSON.stringify(b[i])];
    if (x !== y) return `entry ${i}: Python ${x ?? 'none'}, the module ${y ?? 'none'}`;
  }
  return null;
}

function describe(verdict) {
  if (!verdict.entries) return JSON.stringify(verdict);
  const list = verdict.entries.slice(0, shown).map((e) => JSON.stringify(e));
  if (verdict.entries.length > shown) list.push(`... ${verdict.entries.length} entries in all`);
  return `${verdict.entries.length} entries: ${list.join(', ')}`;
}

async function main() {
  const options = parse(process.argv.slice(2));
  const total = options.only === undefined ? options.count : 1;
  console.log(`zipdiff: seed ${options.seed}, ${total} zips`);
  const outdir = options.keep ?? (await fs.mkdtemp(join(tmpdir(), 'zipdiff-')));
  await fs.mkdir(outdir, { recursive: true });
  const width = Math.max(4, String(options.count - 1).length);
  const args = [generator, options.seed, String(options.count), outdir];
  if (options.only !== undefined) args.push('--only', String(options.only));
  const child = spawn('python3', args, { stdio: ['ignore', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => {
    child.on('error', (error) => resolve(`python3 could not run: ${error.message}`));
    child.on('exit', (code, signal) => resolve(code === 0 ? null : `zipdiff.py ended with ${signal ?? `status ${code}`}`));
  });

  let passed = 0;
  let failed = 0;
  let skipped = 0;
  let done = 0;
  let slowest = { ms: 0, index: -1 };
  const started = Date.now();
  let lastword = started;
  for await (const line of createInterface({ input: child.stdout })) {
    const index = Number(line);
    const stem = join(outdir, String(index).padStart(width, '0'));
    const record = JSON.parse(await fs.readFile(`${stem}.json`, 'utf8'));
    const python = record.python;
    done++;
    if (python.skipped) {
      skipped++;
    } else {
      const data = await fs.readFile(`${stem}.zip`);
      const began = Date.now();
      let module;
      try {
        module = await within(moduleverdict(data, options.plant), hangms);
      } catch (error) {
        module = { crashed: error.message };
      }
      const took = Date.now() - began;
      if (took > slowest.ms) slowest = { ms: took, index };
      const why = compare(python, module);
      if (why === null) {
        passed++;
      } else {
        failed++;
        const again = `python3 ${generator} ${options.seed} ${options.count} DIR --only ${index}`;
        console.log(
          [
            `zipdiff: zip ${index} disagrees: ${why}`,
            `  recipe: ${JSON.stringify(record.recipe)}`,
            `  Python: ${describe(python)}`,
            `  module: ${describe(module)}`,
            `  made again by: ${again}`,
            `  checked alone by: node ${fileURLToPath(import.meta.url)} ${options.seed} ${options.count} --only ${index}`,
          ].join('\n'),
        );
      }
    }
    if (Date.now() - lastword >= progressms) {
      lastword = Date.now();
      console.log(`zipdiff: ${done} of ${total} zips read, ${failed} failed so far`);
    }
  }
  const trouble = await exited;
  if (options.keep === undefined) await fs.rm(outdir, { recursive: true, force: true });
  const seconds = ((Date.now() - started) / 1000).toFixed(1);
  console.log(`zipdiff: ${seconds} s; slowest zip ${slowest.index}, ${slowest.ms} ms`);
  if (skipped) console.log(`zipdiff: ${skipped} zips skipped, their tool not installed`);
  if (trouble) {
    console.log(`zipdiff: ${trouble}`);
    failed += total - done;
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed || trouble ? 1 : 0;
}

await main();
