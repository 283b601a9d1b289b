// The page's zip reader (web/zipread.js) against Python's zipfile, zip by
// zip: zipdiff.py makes the zips, each from a recipe of its seed, and says
// what Python makes of each; this reads each with the page's module and
// compares. They agree when both give the same entries in the same order,
// each with the same name, size and bytes (by SHA-256), or both refuse
// the zip, for whatever reasons.
//
//   node zipdiff.mjs [SEED [COUNT]] [--keep DIR] [--only I] [--jobs N] [--plant]
//
// SEED is 41 and COUNT 2000 unless given. --keep writes the zips to DIR
// and leaves them there; --only checks zip I alone; --jobs reads with N
// threads (4 unless given); --plant drops the last byte of the first entry
// with bytes the module reads, to show that the check sees it. Prints the
// seed first, a line of progress every few seconds, each disagreement with
// its zip's recipe, both verdicts and the commands that make and check
// that zip again, and last "N passed, N failed". Exits 1 on any
// disagreement, on a zip the module fails on (by throwing other than a
// refusal, or by giving no answer in two minutes), or when zipdiff.py
// fails.
//
// The module reads as the page does: entriesof(blob), then readentry of
// every entry that is not a folder, whole. A folder counts as its name and
// directory size, with no bytes: the page never reads a folder's.
//
// Where the page and zipfile differ by design, the Python side
// (pythonverdict in zipdiff.py) says what the page does:
// - A name held twice: zipfile reads both entries (the later hides the
//   earlier by name); the page refuses the zip, so a namelist with a name
//   twice is a refusal.
// - Lengths: zipfile gives an entry's bytes when their CRC matches, even
//   fewer than the directory's size, and reads no further than it needs
//   (a stored entry to its size, a deflated one to its size or the
//   stream's end); the page refuses bytes fewer or more than the
//   directory's size, or data that takes other than its compressed size.
//   So does the Python side.
// - The end record: zipfile ignores its disk numbers and its counts of
//   entries (and the plain record's counts when there is a zip64 one);
//   the page refuses a zip that spans disks or whose counts are not what
//   the directory holds. So does the Python side.
// - A folder's bytes: testzip() checks them; the page never reads them,
//   so a bad CRC on a folder is no refusal.
// - Names: zip writes a name beyond ASCII as the system's UTF-8 bytes,
//   without the UTF-8 flag; zipfile reads it as code page 437, the page
//   (through zip.js) as UTF-8 whenever it is valid UTF-8. So does the
//   Python side.
// - Methods: the page inflates with the platform's DecompressionStream,
//   stored and deflated only, so only those are made (besides the AES
//   encryption bsdtar writes, which both refuse as locked).
// - An end record's signature in the zip's comment or in junk after the
//   zip: zipfile takes the last signature in the file and fails; the
//   module takes the record whose comment ends the file. Such zips are
//   not made: the comments and junk hold the other three signatures only.
//   The entries' bytes hold all four.
// - A zip64 zip with bytes in front: zip.js may not find its zip64 end
//   record where the bytes moved it, and refuses it; zipfile reads it.
//   The Python side marks it "mayrefuse": the page's refusal then agrees,
//   and its entries, where it reads them, must be zipfile's.
// - Bytes after the end record: zipfile reads past them; the page refuses
//   them, as they may be the end of an outer zip cut short whose inner
//   zip's end record was found instead. So does the Python side.
// - An end record that counts fewer entries than its directory holds:
//   zip.js would list only those; the page refuses it. So does the Python
//   side (its counts must be the directory's).
// What each checks of a local header against the directory: zipfile its
// signature and its name (decoded by the local header's own UTF-8 flag),
// and takes all else from the directory; the module, as zip.js reads with
// checkLocalDirectory false, the signature and that the data lies before
// the directory, and takes all else from the directory too, the name
// included. A local header that tells another CRC or other sizes than the
// directory is read by both; one that tells another name is read by the
// directory's name by both, as unzip reads it: the Python side lets
// zipfile take the header's name for the one it checks (bylocalname).
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import * as fs from 'node:fs/promises';
import { availableParallelism, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';
import { ZipRefusal, entriesof, readentry } from '../web/zipread.js';

const here = dirname(fileURLToPath(import.meta.url));
const script = fileURLToPath(import.meta.url);
const generator = join(here, 'zipdiff.py');
const defaultseed = '41';
const defaultcount = 2000;
const defaultjobs = 4;
// How often a line of progress is printed, and how long one zip may take
// the module before it counts as hung.
const progressms = 5000;
const hangms = 120000;
// The heap of a reading thread: reading 70,000 entries makes some
// gigabytes of garbage, which the thread would otherwise let pile up.
const heapmb = 768;
// How many entries of a verdict a disagreement prints.
const shown = 6;

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// What the module makes of the zip: its entries as [path, size, sha256],
// or {refused} with the reason, or {crashed} with what it threw. With
// plant, each entry with bytes also gives the SHA-256 of all but its last.
async function moduleverdict(data, plant) {
  try {
    const entries = await entriesof(new Blob([data]));
    const out = [];
    const planted = [];
    for (const item of entries) {
      if (item.folder) {
        out.push([item.path, item.size, sha256(new Uint8Array())]);
        continue;
      }
      const read = await readentry(item);
      const bytes = read instanceof Uint8Array ? read : read.bytes;
      if (read.checked === false) return { crashed: `${item.path}: read whole but not checked` };
      if (plant && bytes.length > 0 && planted.length === 0) planted.push(out.length, sha256(bytes.subarray(0, bytes.length - 1)));
      out.push([item.path, item.size, sha256(bytes)]);
    }
    return planted.length ? { entries: out, planted } : { entries: out };
  } catch (error) {
    if (error instanceof ZipRefusal) return { refused: `${error.reason}${error.path === undefined ? '' : `: ${error.path}`}` };
    return { crashed: String(error?.stack ?? error) };
  }
}

// A reading thread: reads each zip it is sent and answers with the verdict.
if (!isMainThread) {
  parentPort.on('message', async ({ index, path }) => {
    const data = await fs.readFile(path);
    parentPort.postMessage({ index, verdict: await moduleverdict(data, workerData.plant) });
  });
}

function usage(message) {
  process.stderr.write(`zipdiff: ${message}\nusage: node zipdiff.mjs [SEED [COUNT]] [--keep DIR] [--only I] [--jobs N] [--plant]\n`);
  process.exit(2);
}

function parse(argv) {
  const options = { seed: defaultseed, count: defaultcount, keep: undefined, only: undefined, jobs: defaultjobs, plant: false };
  const plain = [];
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (['--keep', '--only', '--jobs'].includes(arg)) {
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
  for (const name of ['only', 'jobs']) {
    if (options[name] === undefined) continue;
    options[name] = Number(options[name]);
    if (!Number.isInteger(options[name]) || options[name] < (name === 'jobs' ? 1 : 0)) usage(`bad --${name}`);
  }
  options.jobs = Math.min(options.jobs, availableParallelism());
  return options;
}

// Threads that read the zips, each one at a time; one that fails or
// hangs is ended and replaced, its zip answered with what went wrong.
function pool(jobs, plant) {
  const waiting = [];
  const idle = [];
  const answers = new Map();
  const start = () => {
    const worker = new Worker(script, { workerData: { plant }, resourceLimits: { maxOldGenerationSizeMb: heapmb } });
    worker.on('message', ({ index, verdict }) => finish(worker, index, verdict));
    worker.on('error', (error) => finish(worker, worker.job, { crashed: String(error?.stack ?? error) }, true));
    worker.unref();
    idle.push(worker);
    next();
  };
  const finish = (worker, index, verdict, dead = false) => {
    clearTimeout(worker.timer);
    if (worker.job !== index) return;
    worker.job = undefined;
    answers.get(index)(verdict);
    if (dead) {
      worker.terminate();
      start();
    } else {
      idle.push(worker);
      next();
    }
  };
  const next = () => {
    while (idle.length && waiting.length) {
      const worker = idle.pop();
      const { index, path } = waiting.shift();
      worker.job = index;
      worker.timer = setTimeout(() => finish(worker, index, { crashed: `no answer in ${hangms / 1000} s` }, true), hangms);
      worker.postMessage({ index, path });
    }
  };
  for (let i = 0; i < jobs; i++) start();
  return (index, path) =>
    new Promise((resolve) => {
      answers.set(index, resolve);
      waiting.push({ index, path });
      next();
    });
}

// Whether the two verdicts agree, and if not, where they part.
function compare(python, module) {
  if (module.crashed) return `the module failed: ${module.crashed}`;
  if (python.refused && module.refused) return null;
  if (python.refused) return 'Python refuses the zip, the module reads it';
  // A refusal, where the page may refuse: no byte lost or invented.
  if (module.refused && python.mayrefuse) return null;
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
  const started = Date.now();
  // The build's Python (TRAKCUT_PYTHON), or the first on PATH.
  const child = spawn(process.env.TRAKCUT_PYTHON ?? 'python3', args, { stdio: ['ignore', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => {
    child.on('error', (error) => resolve(`python3 could not run: ${error.message}`));
    child.on('exit', (code, signal) => resolve(code === 0 ? null : `zipdiff.py ended with ${signal ?? `status ${code}`}`));
  });

  // Each zip is read as soon as it is made; the verdicts are weighed in
  // the zips' order, so that the output is the same however the threads
  // run.
  const read = pool(options.jobs, options.plant);
  const pending = [];
  let made = 0;
  let answered = 0;
  let failed = 0;
  const ticker = setInterval(() => {
    console.log(`zipdiff: ${made} of ${total} zips made, ${answered} read, ${failed} failed so far`);
  }, progressms);
  for await (const line of createInterface({ input: child.stdout })) {
    const index = Number(line);
    const stem = join(outdir, String(index).padStart(width, '0'));
    const record = JSON.parse(await fs.readFile(`${stem}.json`, 'utf8'));
    made++;
    const module = record.python.skipped ? Promise.resolve(null) : read(index, `${stem}.zip`);
    module.then(() => answered++);
    pending.push({ index, record, module });
  }
  const trouble = await exited;

  let passed = 0;
  let skipped = 0;
  let planted = !options.plant;
  for (const { index, record, module: answer } of pending) {
    const python = record.python;
    const module = await answer;
    if (module === null) {
      skipped++;
      continue;
    }
    if (!planted && module.planted) {
      const [at, sha] = module.planted;
      module.entries[at][2] = sha;
      planted = true;
    }
    const why = compare(python, module);
    if (why === null) {
      passed++;
      continue;
    }
    failed++;
    console.log(
      [
        `zipdiff: zip ${index} disagrees: ${why}`,
        `  recipe: ${JSON.stringify(record.recipe)}`,
        `  Python: ${describe(python)}`,
        `  module: ${describe(module)}`,
        `  made again by: python3 ${generator} ${options.seed} ${options.count} DIR --only ${index}`,
        `  checked again by: node ${script} ${options.seed} ${options.count} --only ${index}`,
      ].join('\n'),
    );
  }
  clearInterval(ticker);
  if (options.keep === undefined) await fs.rm(outdir, { recursive: true, force: true });
  console.log(`zipdiff: ${made} zips made and read in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  if (skipped) console.log(`zipdiff: ${skipped} zips skipped, their tool not installed`);
  if (trouble) {
    console.log(`zipdiff: ${trouble}`);
    failed += total - made;
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed || trouble ? 1 : 0;
}

if (isMainThread) await main();
