// The page's script. It runs trakcut.wasm in the page on the first 143,360
// bytes of each chosen image, in a folder held in memory, and offers the 35
// split files it writes as one zip (one zip of folders for several images).
// Before the cut it shows what each image is: its size and what that means,
// and for one image its tracks, each to be looked at as a dump. The second
// form joins 35 split files (or the zip this page made) back into an image.
// The build puts the module in as base64, as TRAKCUT_WASM.
import {
  ConsoleStdout,
  File,
  OpenFile,
  PreopenDirectory,
  WASI,
  wasi as defs,
} from '@bjorn3/browser_wasi_shim';
import { Inflate, Unzip, UnzipPassThrough, unzipSync, zipSync } from 'fflate';
import { blankbyte, comparer, count, counted, hexdump, imagebytes, samebytes, trackbytes, trackcount, tracksize, two } from './compare.js';

/* global TRAKCUT_WASM */

const maxprefix = 4;
const ending = '.p6';
// Bigger than an image by at most this much looks like an image behind a
// header; far bigger than that, like something else altogether.
const headermax = 1024;
const farbigger = 16 * imagebytes;
// The strip's buttons sit in rows of this many: the up and down arrows
// move by a row.
const striprow = 7;
// A zip is unpacked this much at a time, so that an entry stops being
// inflated soon after its first 143,360 bytes, however big it is.
const zipchunk = 4096;
// The zip's entries: made on Unix, a regular file of mode 0644, so that
// every extractor reads the names as UTF-8 and gives the files that mode.
const zipentry = { os: 3, attrs: (0o100644 << 16) >>> 0 };
// Several images' tracks are stored as they are: deflating megabytes of
// tracks would take seconds, for little gain on most images.
const batchentry = { ...zipentry, level: 0 };

const $ = (id) => document.getElementById(id);
const cutform = $('cut');
const imageinput = $('image');
const prefixinput = $('prefix');
const cutbutton = cutform.querySelector('button[type=submit]');
const look = $('look');
const trackview = $('tracks');
const strip = $('strip');
const dump = $('dump');
const names = $('names');
const alert = $('alert');
const status = $('status');
const joinform = $('join');
const partsinput = $('parts');
const joinbutton = joinform.querySelector('button[type=submit]');
const joinalert = $('joinalert');
const joinstatus = $('joinstatus');

const utf8 = new TextEncoder();
const listed = (items) => items.join(', ');

// A character a person can see named: "a tab", or the character quoted.
function charname(c) {
  const code = c.codePointAt(0);
  if (c === ' ') return 'a space';
  if (c === '.') return 'a dot';
  if (c === '\t') return 'a tab';
  if (code < 0x20 || code === 0x7f) return `an invisible control character (U+${code.toString(16).toUpperCase().padStart(4, '0')})`;
  return `"${c}"`;
}

// Every refusal, in plain words made from what the page knows: which file
// it read, which names it gave the cutter, which step failed; never from
// the cutter's own line, which is shown beside them as it is.
export const plain = {
  nothing: () => 'No disk image is chosen yet: choose one with "Disk image" above, or drop it on this page.',
  unreadable: (name) => `The browser could not read ${name}: it may have been moved, changed or deleted since you chose it. Choose it again.`,
  notafile: (name) => `${name} can't be read as a file. If it is a folder, choose the files inside it, or drop the folder on this page.`,
  unopenable: (name) => `The cutter could not open the image under its name, "${name}": rename the file, then choose it again.`,
  itself: (name) => `One of the track names, ${name}, is the name of the image itself: change the prefix.`,
  itselfinbatch: (image) => `One of the track names of ${image} is its own name: rename the file, or cut it on its own with another prefix.`,
  reserved: (c) => `The prefix holds ${charname(c)}, which a file name can't hold on every computer: leave it out of the prefix.`,
  reservedinbatch: (image, c) => `The name ${image} holds ${charname(c)}, which a track file's name can't hold on every computer: rename the file, or cut it on its own with another prefix.`,
  endsin: (c) => `The prefix ends in ${charname(c)}, which some computers drop from a file name or hide: leave it out, or put a letter or digit after it.`,
  endsininbatch: (image, c) => `The name ${image} gives a prefix that ends in ${charname(c)}, which some computers drop from a file name or hide: rename the file, or cut it on its own with another prefix.`,
  nowebassembly: () => "This browser can't run the page's cutter (it has WebAssembly turned off or lacks it): use another browser, or turn WebAssembly on.",
  notunpacked: (name) => `${name} looks like a zip, but it can't be unpacked: it may be damaged or cut short. Make the zip again, or unpack it first.`,
  emptyzip: (name) => `${name} is a zip with no disk image in it.`,
  inner: (name) => `${name} is a zip inside the zip, and was left out: unpack it first, then choose what it holds.`,
  leftout: (zip, list) => `Left out of ${zip}, as not disk images: ${listed(list)}.`,
  wentwrong: (name) => `Something went wrong inside the page with ${name}, and nothing was saved: reload the page and try again.`,
  nottrack: (list) => `Left out, as not track files: ${listed(list)}.`,
  notracks: () => 'Choose the 35 track files, or the zip this page made.',
  joinunreadable: (name) => `The browser could not read ${name}: choose it again.`,
  toomany: (name) => `${name} is one track too many: an image has tracks 00 to 34.`,
  tracksize: (name, size) => `${name} is ${counted(size, 'byte')} long, not 4,096 as a track is.`,
  twice: (name) => `${name} is there twice: choose each track once.`,
  prefixes: (list) => `The track files have ${list.length} prefixes, ${listed(list.map((p) => `"${p}"`))}: join the tracks of one image at a time.`,
  missing: (list) => `${list.length === 1 ? 'Track' : 'Tracks'} ${listed(list)} ${list.length === 1 ? 'is' : 'are'} missing: an image needs all 35, 00 to 34.`,
  infolder: (folder, line) => `In ${folder}: ${line}`,
  joinwentwrong: () => 'Something went wrong inside the page, and nothing was saved: reload it and try again.',
};

// The prefix the tool takes: at most four bytes of UTF-8, ending between
// whole characters.
function prefixof(text) {
  const bytes = utf8.encode(text);
  let length = Math.min(maxprefix, bytes.length);
  while (length > 0 && length < bytes.length && (bytes[length] & 0xc0) === 0x80) --length;
  return new TextDecoder().decode(bytes.subarray(0, length));
}

const splitname = (prefix, n) => prefix + two(n) + ending;
// An image's own name up to its first dot, as the prefix it suggests.
const defaultprefix = (name) => name.split('.')[0];
// Its name without the last extension, as the folder of its tracks.
const stem = (name) => (name.lastIndexOf('.') > 0 ? name.slice(0, name.lastIndexOf('.')) : name);

// The characters no file name may hold on one common system or another.
// eslint-disable-next-line no-control-regex -- controls are among them
const reserved = /[<>:"/\\|?*\u0000-\u001f\u007f]/;

// Why the prefix the tool takes from typed can't begin a track file's name
// on every common system: the reserved character, or the dot or space it
// ends in; null when it can.
function prefixfault(typed) {
  const prefix = prefixof(typed);
  const bad = prefix.match(reserved);
  if (bad !== null) return { reserved: bad[0] };
  if (/[. ]$/.test(prefix)) return { endsin: prefix.at(-1) };
  return null;
}

// A name every common file system takes as it is, so that no browser
// changes it on saving: no characters a system reserves, no controls or
// direction marks, no spaces or dots at either end, no device name.
function safename(name) {
  let safe = name
    // eslint-disable-next-line no-control-regex -- controls are what it takes out
    .replace(/[<>:"/\\|?*\u0000-\u001f\u007f\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, '_')
    .replace(/\s+/g, ' ')
    .replace(/^[\s.]+|[\s.]+$/g, '');
  if (/^(con|prn|aux|nul|com\d|lpt\d)(\.|$)/i.test(safe)) safe = `_${safe}`;
  return safe;
}

// Names made different, ignoring case, by " (2)", " (3)" and so on.
function distinct(list) {
  const taken = new Set();
  return list.map((base) => {
    let name = base;
    for (let n = 2; taken.has(name.toLowerCase()); ++n) name = `${base} (${n})`;
    taken.add(name.toLowerCase());
    return name;
  });
}

// The files as chosen, each with the size noted when it was chosen, and
// the images read from them (a zip gives the files inside).
const chosen = { files: [], images: [], notes: [], generation: 0, list: null };

const isblank = (bytes) => bytes.every((b) => b === blankbyte);

// What the tool would make of an image of size bytes, in plain words.
function verdict(size, bytes) {
  const about = counted(size, 'byte');
  if (size === 0) return `${about}: empty, so all 35 tracks come out blank.`;
  if (bytes !== undefined && isblank(bytes)) return `${about}: a blank image, with nothing on it, so all 35 tracks come out blank.`;
  if (size === imagebytes) return `${about}: a full image.`;
  if (size > imagebytes) return `${about}: longer than an image, so only the first 143,360 bytes are used.`;
  const whole = Math.ceil(size / tracksize);
  const blank = whole < trackcount ? `tracks ${two(whole)}–34 come out blank` : '';
  const padded = size % tracksize === 0 ? '' : `the end of track ${two(whole - 1)} is padded with blank bytes`;
  return `${about}: short, so ${[blank, padded].filter(Boolean).join(' and ')}.`;
}

// What the image looks like instead, if not like an image of a floppy.
function warning(size, head) {
  if (head[0] === 0x1f && head[1] === 0x8b) return 'This looks like a gzip file, not a disk image: unpack it first.';
  if (size > imagebytes && size <= imagebytes + headermax)
    return `This looks like an image with a ${count.format(size - imagebytes)}-byte header in front: every track would come out shifted by ${counted(size - imagebytes, 'byte')}.`;
  if (size > farbigger) return 'This is far bigger than a floppy image: it may be another kind of file.';
  if (size > 0 && size < imagebytes / 2) return 'This is much smaller than a floppy image: it may be another kind of file.';
  return '';
}

// A zip is known by its signature, whatever its name: a file's header, or
// the end of an empty zip.
const iszip = (head) => head.length >= 4 && head[0] === 0x50 && head[1] === 0x4b && ((head[2] === 3 && head[3] === 4) || (head[2] === 5 && head[3] === 6));

// What a zip holds beside disk images: folders, the Mac's extra files,
// dot files, and text and pictures by their ending.
const extraending = /\.(txt|md|nfo|diz|doc|docx|odt|rtf|pdf|htm|html|url|ini|jpg|jpeg|png|gif|bmp)$/i;
const macextra = /(^|\/)__MACOSX\//;
function isextra(path) {
  const base = path.split('/').pop();
  return path.endsWith('/') || macextra.test(path) || base.startsWith('.') || extraending.test(base);
}
// The Mac's extra files as one word in a list of what was left out.
function extranames(paths) {
  const mac = paths.some((p) => macextra.test(p));
  const rest = paths.filter((p) => !p.endsWith('/') && !macextra.test(p));
  return [...rest, ...(mac ? ["__MACOSX (the Mac's extra files)"] : [])];
}

// DEFLATE that stops when told: fflate's own goes on inflating the rest of
// an entry after the reader has what it needs.
class StoppingInflate {
  constructor() {
    this.stopped = false;
    this.inflate = new Inflate((data, final) => this.ondata(null, data, final));
  }
  push(chunk, final) {
    if (this.stopped) return;
    try {
      this.inflate.push(chunk, final);
    } catch (error) {
      this.ondata(error, null, true);
    }
  }
  terminate() {
    this.stopped = true;
  }
}
StoppingInflate.compression = 8;

// The entries of a zip, each with its size and at most its first limit
// bytes, read a little at a time so that a huge entry is never inflated
// whole; wanted(path) picks them. Throws on a zip that can't be unpacked.
export function unpack(bytes, wanted, limit) {
  const sizes = new Map();
  // The central directory alone: every entry's name and size.
  unzipSync(bytes, {
    filter: (entry) => {
      sizes.set(entry.name, entry.originalSize);
      return false;
    },
  });
  const read = new Map();
  let failure = null;
  const unzip = new Unzip((entry) => {
    if (!sizes.has(entry.name) || !wanted(entry.name) || read.has(entry.name)) return;
    const parts = [];
    let have = 0;
    read.set(entry.name, parts);
    entry.ondata = (error, data) => {
      if (error) failure ??= error;
      if (error || have >= limit) return;
      parts.push(data.subarray(0, limit - have));
      have += parts.at(-1).length;
      if (have >= limit) entry.terminate();
    };
    entry.start();
  });
  unzip.register(UnzipPassThrough);
  unzip.register(StoppingInflate);
  for (let at = 0; at < bytes.length && failure === null; at += zipchunk)
    unzip.push(bytes.subarray(at, at + zipchunk), at + zipchunk >= bytes.length);
  if (failure !== null) throw failure;
  const all = [...sizes.keys()];
  return {
    all,
    entries: all.filter(wanted).map((path) => {
      const parts = read.get(path) ?? [];
      const data = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
      let at = 0;
      for (const part of parts) {
        data.set(part, at);
        at += part.length;
      }
      return { path, size: sizes.get(path), data };
    }),
  };
}

// Reads a chosen file: its first bytes, or all of it for a zip. Null when
// the browser can't read it or reads other than the size noted when it
// was chosen (a file gone, cut short or changed since).
async function readfile(file, size, whole) {
  try {
    const bytes = new Uint8Array(await (whole ? file : file.slice(0, imagebytes)).arrayBuffer());
    return bytes.length === (whole ? size : Math.min(size, imagebytes)) ? bytes : null;
  } catch {
    return null;
  }
}

// The images of the chosen files, each with the bytes the tool reads, or
// null where they could not be read; a zip gives its files, and notes of
// what it held beside them.
async function imagesof(files) {
  // All read at once: one after another, the waits add up.
  const read = await Promise.all(files.map(imagesoffile));
  return { images: read.flatMap((r) => r.images), notes: read.flatMap((r) => r.notes) };
}

// The images of one chosen file. Its first bytes are kept from the first
// read, so that a file written again since (some browsers read the new
// bytes without a word) is refused too; a file the browser can't read
// when it is chosen is most likely a folder.
async function imagesoffile(chosenfile) {
  const { file, size } = chosenfile;
  const name = file.name;
  let first = await readfile(file, size, false);
  const firstread = chosenfile.seen === undefined;
  if (first !== null && !firstread && !samebytes(first, chosenfile.seen)) first = null;
  chosenfile.seen ??= first;
  if (first === null) return { images: [{ name, size, bytes: null, notafile: chosenfile.seen === null }], notes: [] };
  if (!iszip(first)) return { images: [{ name, size, bytes: first }], notes: [] };
  const all = await readfile(file, size, true);
  if (all === null) return { images: [{ name, size, bytes: null }], notes: [] };
  let inside;
  try {
    inside = unpack(all, (path) => !isextra(path), imagebytes);
  } catch {
    return { images: [{ name, size, broken: plain.notunpacked(name) }], notes: [] };
  }
  const extras = extranames(inside.all.filter(isextra));
  const notes = extras.length > 0 ? [plain.leftout(name, extras)] : [];
  const images = [];
  for (const { path, size: length, data } of inside.entries) {
    if (iszip(data)) notes.push(plain.inner(path));
    else images.push({ name: path.split('/').pop(), size: length, bytes: data, from: name });
  }
  if (images.length === 0) return { images: [{ name, size, broken: plain.emptyzip(name) }], notes };
  return { images, notes };
}

// An image the browser could not read: every read of it fails, so the tool
// says so in its own words.
class Unreadable extends File {
  path_open(oflags, rights, fdflags) {
    const opened = super.path_open(oflags, rights, fdflags);
    if (opened.fd_obj !== null)
      opened.fd_obj = new (class extends OpenFile {
        fd_read() {
          return { ret: defs.ERRNO_IO, data: new Uint8Array() };
        }
      })(this);
    return opened;
  }
}

// The folder the tool runs in, noting each name it asks for and whether
// the image opened, so that the page knows which step failed.
class WatchedFolder extends PreopenDirectory {
  constructor(contents, image) {
    super('.', contents);
    this.image = image;
    this.asked = [];
    this.imageopened = false;
  }
  path_open(dirflags, path, ...rest) {
    const opened = super.path_open(dirflags, path, ...rest);
    if (path === this.image && opened.fd_obj !== null && this.asked.length === 0) this.imageopened = true;
    this.asked.push(path);
    return opened;
  }
  path_filestat_get(flags, path) {
    this.asked.push(path);
    return super.path_filestat_get(flags, path);
  }
}

// Sets the image against another, and mends its tracks.
const compare = comparer({
  read: async (files) => (await imagesof(files)).images,
  verdict,
  patchedname: (name) => safename(`${stem(name)}-patched.dsk`),
});

let compiled = null;
function module() {
  if (compiled === null) {
    const bytes = Uint8Array.from(atob(TRAKCUT_WASM), (c) => c.charCodeAt(0));
    compiled = WebAssembly.compile(bytes);
  }
  return compiled;
}

// Runs the tool with args in folder; its exit status and what it wrote to
// standard error.
async function run(args, folder) {
  let err = '';
  const decoder = new TextDecoder();
  const fds = [
    new OpenFile(new File([])),
    new ConsoleStdout(() => {}),
    new ConsoleStdout((bytes) => {
      err += decoder.decode(bytes, { stream: true });
    }),
    folder,
  ];
  const wasi = new WASI(['trakcut', ...args], [], fds, { debug: false });
  // The shim counts an argument's size in UTF-16 units, not the UTF-8 bytes
  // it then writes: count them right, or a name outside ASCII overruns.
  wasi.wasiImport.args_sizes_get = (argc, size) => {
    const view = new DataView(wasi.inst.exports.memory.buffer);
    view.setUint32(argc, wasi.args.length, true);
    const bytes = wasi.args.reduce((n, a) => n + utf8.encode(a).length + 1, 0);
    view.setUint32(size, bytes, true);
    return 0;
  };
  const instance = await WebAssembly.instantiate(await module(), {
    wasi_snapshot_preview1: wasi.wasiImport,
  });
  const code = wasi.start(instance);
  return { code, err: err.trimEnd() };
}

// A refusal: the plain sentence, and beneath it, folded away, the
// cutter's own line as it said it.
function sayfailure(box, said, sentence) {
  const line = document.createElement('p');
  line.className = 'plain';
  line.textContent = sentence;
  box.append(line);
  if (said !== undefined) {
    const details = document.createElement('details');
    const summary = document.createElement('summary');
    summary.textContent = 'What the cutter said';
    const own = document.createElement('p');
    own.className = 'said';
    own.textContent = said;
    details.append(summary, own);
    box.append(details);
  }
}

// Why the prefix can't be used, in plain words, or null.
function prefixrefusal(prefix, image, batch) {
  const fault = prefixfault(prefix);
  if (fault === null) return null;
  if (fault.reserved !== undefined) return batch ? plain.reservedinbatch(image.name, fault.reserved) : plain.reserved(fault.reserved);
  return batch ? plain.endsininbatch(image.name, fault.endsin) : plain.endsin(fault.endsin);
}

// Why the tool refused, from what the page gave it and what it asked for.
function whyrefused(image, folder, batch) {
  if (image === null) return plain.nothing();
  if (image.bytes === null) return image.notafile ? plain.notafile(image.name) : plain.unreadable(image.name);
  if (!folder.imageopened) return plain.unopenable(image.name);
  const itself = folder.asked.slice(1).find((path) => path === image.name);
  if (itself !== undefined) return batch ? plain.itselfinbatch(image.name) : plain.itself(itself);
  return plain.wentwrong(image.name);
}

// Cuts one image with prefix: the tracks the tool wrote, in name order,
// or why not.
async function cutimage(image, prefix, batch) {
  if (image?.broken) return { plain: image.broken };
  if (image !== null) {
    const refusal = prefixrefusal(prefix, image, batch);
    if (refusal !== null) return { plain: refusal };
  }
  if (typeof WebAssembly === 'undefined') return { said: 'trakcut: WebAssembly is not defined', plain: plain.nowebassembly() };
  const contents = new Map();
  let imagefile = null;
  if (image !== null) {
    imagefile = image.bytes === null ? new Unreadable([], { readonly: true }) : new File(image.bytes, { readonly: true });
    contents.set(image.name, imagefile);
  }
  const folder = new WatchedFolder(contents, image?.name);
  const result = await run([image?.name ?? '', prefix], folder);
  if (result.code !== 0) return { said: result.err || `trakcut: exit status ${result.code}`, plain: whyrefused(image, folder, batch) };
  const tracks = [...folder.dir.contents]
    .filter(([, file]) => file !== imagefile && file instanceof File)
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
    .map(([name, file]) => [name, file.data]);
  if (tracks.length !== trackcount) return { plain: plain.wentwrong(image.name) };
  return { tracks };
}

let offered = null;
function withdraw() {
  if (offered !== null) URL.revokeObjectURL(offered);
  offered = null;
}

// Offers bytes as name: saves them, and leaves a link to save them again,
// which takes the focus, as the result of what was asked.
function offer(box, bytes, name, done) {
  withdraw();
  offered = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = offered;
  link.download = name;
  link.textContent = `Save ${name} again`;
  box.replaceChildren(`${done} `, link);
  link.click();
  link.focus();
}

function clearcut() {
  alert.replaceChildren();
  status.textContent = '';
  withdraw();
}

// The names line: the names the prefix gives, quoted so that a space in
// them shows, or why the prefix can't be used.
function shownames() {
  const several = chosen.images.length > 1;
  prefixinput.disabled = several;
  // Names in the face of names; a sentence in the text's.
  names.classList.toggle('names', !several);
  if (several) {
    names.textContent = 'With several images the prefix does not apply: each image gets its own, from its name, and its tracks go in a folder of that name.';
  } else if (chosen.files.length === 0 && prefixinput.value === '') {
    names.textContent = '';
  } else {
    const prefix = prefixof(prefixinput.value);
    const refusal = prefixrefusal(prefixinput.value, null, false);
    names.textContent = refusal ?? `Makes "${splitname(prefix, 0)}", "${splitname(prefix, 1)}", … "${splitname(prefix, trackcount - 1)}"`;
  }
}

// The image the page would cut, as the tool reads it: its name, size and
// first 143,360 bytes; null unless one readable image is chosen.
export function chosenimage() {
  const [image] = chosen.images;
  return chosen.images.length === 1 && !image.broken && image.bytes !== null ? image : null;
}

// The strip of an image's 35 tracks, one Tab stop with the arrow keys,
// Home and End inside it (a toolbar); a button shows its track's dump.
function showstrip(bytes) {
  const cells = [];
  const focuson = (cell) => {
    for (const other of cells) other.tabIndex = other === cell ? 0 : -1;
    cell.focus();
  };
  for (let n = 0; n < trackcount; ++n) {
    const track = trackbytes(bytes, n);
    const blank = isblank(track);
    const cell = document.createElement('button');
    cell.type = 'button';
    cell.textContent = two(n);
    cell.tabIndex = n === 0 ? 0 : -1;
    cell.setAttribute('aria-label', `Track ${two(n)}${blank ? ', blank' : ''}`);
    cell.setAttribute('aria-pressed', 'false');
    if (blank) cell.className = 'blank';
    cell.addEventListener('click', () => {
      for (const other of cells) other.setAttribute('aria-pressed', String(other === cell));
      for (const other of cells) other.tabIndex = other === cell ? 0 : -1;
      dump.setAttribute('aria-label', `Track ${two(n)}, bytes ${count.format(n * tracksize)} to ${count.format((n + 1) * tracksize - 1)} of the image`);
      dump.textContent = hexdump(track);
      dump.hidden = false;
      compare.show(n);
    });
    cells.push(cell);
  }
  strip.onkeydown = (event) => {
    const at = cells.indexOf(document.activeElement);
    if (at < 0) return;
    const to = {
      ArrowRight: at + 1,
      ArrowLeft: at - 1,
      ArrowDown: at + striprow,
      ArrowUp: at - striprow,
      Home: 0,
      End: trackcount - 1,
    }[event.key];
    if (to === undefined) return;
    event.preventDefault();
    focuson(cells[Math.max(0, Math.min(trackcount - 1, to))]);
  };
  strip.replaceChildren(...cells);
  dump.hidden = true;
  dump.textContent = '';
  compare.strip(chosenimage(), cells);
}

// What each chosen image is, before the cut.
function showlook({ images, notes }) {
  trackview.hidden = true;
  const about = (image) => {
    if (image.broken) return image.broken;
    if (image.bytes === null) return image.notafile ? plain.notafile(image.name) : plain.unreadable(image.name);
    return [verdict(image.size, image.bytes), warning(image.size, image.bytes)].filter(Boolean).join(' ');
  };
  const lines = notes.map((note) => {
    const line = document.createElement('p');
    line.textContent = note;
    return line;
  });
  if (images.length === 1) {
    const [image] = images;
    const line = document.createElement('p');
    line.textContent = `${image.from ? `${image.from} holds ${image.name}: ` : ''}${about(image)}`;
    if (image.broken || image.bytes === null || warning(image.size, image.bytes) !== '') line.className = 'warn';
    look.replaceChildren(line, ...lines);
    if (!image.broken && image.bytes !== null) {
      showstrip(image.bytes);
      trackview.hidden = false;
    }
  } else if (images.length > 1) {
    const list = document.createElement('ul');
    for (const image of images) {
      const item = document.createElement('li');
      item.textContent = `${image.from ? `${image.from}: ` : ''}${image.name}: ${about(image)}`;
      list.append(item);
    }
    const head = document.createElement('p');
    head.textContent = `${images.length} images, cut into one tracks.zip:`;
    look.replaceChildren(head, list, ...lines);
  } else {
    look.replaceChildren(...lines);
  }
}

// The chosen files, kept so that the box can be given them back.
function keep(files) {
  const data = new DataTransfer();
  for (const file of files) data.items.add(file);
  chosen.list = data.files;
}

// The page's own alert, for what it did not foresee.
const sayunforeseen = (error) => unforeseen(alert, error);
const choosing = (files) => choose(files).catch(sayunforeseen);

async function choose(files) {
  const generation = ++chosen.generation;
  chosen.files = Array.from(files, (file) => ({ file, size: file.size }));
  chosen.images = [];
  chosen.notes = [];
  keep(files);
  clearcut();
  look.replaceChildren();
  trackview.hidden = true;
  compare.strip(null, []);
  const read = await imagesof(chosen.files);
  if (generation !== chosen.generation) return;
  chosen.images = read.images;
  chosen.notes = read.notes;
  if (read.images.length === 1) prefixinput.value = defaultprefix(read.images[0].name);
  showlook(read);
  shownames();
}

// Something the page did not foresee: said in plain words, with what the
// browser said beside it, rather than left to the console.
function unforeseen(box, error, name) {
  sayfailure(box, `trakcut: ${error?.message ?? error}`, plain.wentwrong(name || 'the image'));
}

async function cut(prefix) {
  clearcut();
  const generation = chosen.generation;
  // Read again: the file may have gone or changed since it was chosen.
  const images = chosen.files.length === 0 ? [null] : (await imagesof(chosen.files)).images;
  const batch = images.length > 1;
  const results = [];
  for (const image of images) results.push({ image, ...(await cutimage(image, batch ? defaultprefix(image.name) : prefix, batch)) });
  if (generation !== chosen.generation) return;
  const failed = results.filter((r) => r.tracks === undefined);
  for (const r of failed) sayfailure(alert, r.said, r.plain);
  const good = results.filter((r) => r.tracks !== undefined);
  if (good.length === 0) {
    alert.focus();
    return;
  }
  if (!batch) {
    const cutprefix = prefixof(prefix);
    const zipname = safename(cutprefix === '' ? 'tracks.zip' : `${cutprefix}-tracks.zip`);
    const verdictnote = images[0].size === imagebytes && !isblank(images[0].bytes) ? '' : ` ${verdict(images[0].size, images[0].bytes)}`;
    offer(status, zipSync(Object.fromEntries(good[0].tracks), zipentry), zipname, `${trackcount} tracks cut into ${zipname}.${verdictnote}`);
    return;
  }
  const tracks = {};
  const named = distinct(good.map((r) => safename(stem(r.image.name)) || 'image'));
  good.forEach((r, i) => {
    for (const [name, data] of r.tracks) tracks[`${named[i]}/${name}`] = data;
  });
  const left = failed.length === 0 ? '' : ` ${failed.length} of ${images.length} left out, as said above.`;
  const each = good.length === 1 ? 'of 1 image' : `of each of ${good.length} images`;
  offer(status, zipSync(tracks, batchentry), 'tracks.zip', `${trackcount} tracks ${each} cut into tracks.zip.${left}`);
}

imageinput.addEventListener('change', () => {
  // A choice of nothing is a chooser given up: the box keeps what it had.
  if (imageinput.files.length === 0 && chosen.list !== null) {
    imageinput.files = chosen.list;
    return;
  }
  choosing(imageinput.files);
});
// Emptied as the chooser opens, so that choosing the same file again is a
// choice too (the file may have changed); given back if the chooser is
// given up.
imageinput.addEventListener('click', () => {
  imageinput.value = '';
});
imageinput.addEventListener('cancel', () => {
  if (chosen.list !== null) imageinput.files = chosen.list;
});
prefixinput.addEventListener('input', () => {
  // The zip offered was cut with the old prefix.
  if (offered !== null) clearcut();
  shownames();
});

let cutting = false;
// A double click is one cut, even when the first cut is over by the second.
cutbutton.addEventListener('click', (event) => {
  if (event.detail > 1) event.preventDefault();
});
cutform.addEventListener('submit', (event) => {
  event.preventDefault();
  if (cutting) return;
  cutting = true;
  cutbutton.disabled = true;
  cut(prefixinput.value)
    .catch(sayunforeseen)
    .finally(() => {
      cutting = false;
      cutbutton.disabled = false;
    });
});

// The split files' names: prefix, track number, ".p6".
const partname = /^(.*?)(\d\d)\.p6$/i;
// A track file's path: not one of a zip's extras, and named as a split file.
const istrackpath = (path) => !isextra(path) && partname.test(path.split('/').pop());
const folderof = (path) => (path.includes('/') ? path.slice(0, path.lastIndexOf('/')) : '');

// The tracks of one folder joined into an image: its name and bytes, or
// what is wrong.
function joinfolder(parts) {
  const wrong = [];
  const tracks = new Map();
  const prefixes = [];
  // The numbers of the tracks chosen, refused or not: a track refused for
  // its size is there, not missing.
  const seen = new Set();
  for (const { name, data, size } of parts) {
    const [, prefix, digits] = name.match(partname);
    const n = Number(digits);
    seen.add(n);
    if (!prefixes.includes(prefix)) prefixes.push(prefix);
    const key = `${prefix}\0${n}`;
    if (n >= trackcount) wrong.push(plain.toomany(name));
    else if (size !== tracksize) wrong.push(plain.tracksize(name, size));
    else if (tracks.has(key)) wrong.push(plain.twice(name));
    else tracks.set(key, data);
  }
  if (prefixes.length > 1) wrong.push(plain.prefixes(prefixes));
  const [prefix = ''] = prefixes;
  const missing = [];
  for (let n = 0; n < trackcount; ++n) if (!seen.has(n)) missing.push(two(n));
  if (prefixes.length <= 1 && missing.length > 0) wrong.push(plain.missing(missing));
  if (wrong.length > 0) return { wrong };
  const image = new Uint8Array(imagebytes);
  for (let n = 0; n < trackcount; ++n) image.set(tracks.get(`${prefix}\0${n}`), n * tracksize);
  return { prefix, image };
}

// Joins the chosen track files (or the zips holding them) into an image,
// or the folders of the page's own batch zip into a zip of images: the
// name and bytes to save, with a note of what was left out, or what is
// wrong.
async function joined(files) {
  if (files.length === 0) return { wrong: [plain.notracks()] };
  const parts = [];
  const wrong = [];
  const extras = [];
  const take = (path, size, data) => {
    const name = path.split('/').pop();
    if (!istrackpath(path)) extras.push(path);
    else parts.push({ name, folder: folderof(path), size, data });
  };
  for (const file of files) {
    // A track is small: a big file is no track, and is not read whole.
    const head = await readfile(file, file.size, false);
    if (head === null) wrong.push(plain.joinunreadable(file.name));
    else if (iszip(head)) {
      const bytes = await readfile(file, file.size, true);
      if (bytes === null) {
        wrong.push(plain.joinunreadable(file.name));
        continue;
      }
      try {
        const inside = unpack(bytes, istrackpath, tracksize);
        for (const path of inside.all) if (isextra(path)) extras.push(path);
        for (const path of inside.all) if (!isextra(path) && !istrackpath(path)) extras.push(path);
        for (const { path, size, data } of inside.entries) take(path, size, data);
      } catch {
        wrong.push(plain.notunpacked(file.name));
      }
    } else take(file.name, file.size, head);
  }
  const groups = new Map();
  for (const part of parts) groups.set(part.folder, [...(groups.get(part.folder) ?? []), part]);
  const results = [...groups].map(([folder, list]) => ({ folder, ...joinfolder(list) }));
  if (results.length === 0 && wrong.length === 0) wrong.push(plain.missing(Array.from({ length: trackcount }, (_, n) => two(n))));
  for (const r of results) for (const line of r.wrong ?? []) wrong.push(results.length > 1 ? plain.infolder(r.folder || 'the top folder', line) : line);
  const shown = extranames(extras);
  const note = shown.length > 0 ? ` ${plain.nottrack(shown)}` : '';
  if (wrong.length > 0) return { wrong };
  if (results.length === 1) {
    const [{ prefix, image }] = results;
    return { name: safename(prefix === '' ? 'image.dsk' : `${prefix}.dsk`) || 'image.dsk', bytes: image, done: `35 tracks joined into NAME, 143,360 bytes.${note}` };
  }
  const named = distinct(results.map((r) => safename(r.folder.split('/').pop()) || 'image'));
  const zip = {};
  results.forEach((r, i) => {
    zip[`${named[i]}.dsk`] = r.image;
  });
  return { name: 'images.zip', bytes: zipSync(zip, batchentry), done: `${results.length} images joined into NAME, 143,360 bytes each.${note}` };
}

let joining = false;
joinbutton.addEventListener('click', (event) => {
  if (event.detail > 1) event.preventDefault();
});
partsinput.addEventListener('change', () => {
  joinalert.replaceChildren();
  joinstatus.textContent = '';
});
joinform.addEventListener('submit', (event) => {
  event.preventDefault();
  if (joining) return;
  joining = true;
  joinbutton.disabled = true;
  joinalert.replaceChildren();
  joinstatus.textContent = '';
  joined(Array.from(partsinput.files))
    .then((result) => {
      if (result.wrong) {
        for (const line of result.wrong) sayfailure(joinalert, undefined, line);
        joinalert.focus();
      } else {
        offer(joinstatus, result.bytes, result.name, result.done.replace('NAME', result.name));
      }
    })
    .catch(() => {
      sayfailure(joinalert, undefined, plain.joinwentwrong());
      joinalert.focus();
    })
    .finally(() => {
      joining = false;
      joinbutton.disabled = false;
    });
});

// The files under a dropped folder, read through the browser's entries,
// in name order.
async function filesunder(entry) {
  if (entry.isFile) return [await new Promise((done, fail) => entry.file(done, fail))];
  const reader = entry.createReader();
  const children = [];
  for (;;) {
    const batch = await new Promise((done, fail) => reader.readEntries(done, fail));
    if (batch.length === 0) break;
    children.push(...batch);
  }
  children.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  return (await Promise.all(children.map(filesunder))).flat();
}

// The files dropped: a folder is taken as the files inside it.
async function dropped(data) {
  const entries = Array.from(data.items ?? [], (item) => item.webkitGetAsEntry?.() ?? null);
  if (!entries.some((entry) => entry?.isDirectory)) return data.files;
  const files = (await Promise.all(entries.filter(Boolean).map(filesunder))).flat();
  const list = new DataTransfer();
  for (const file of files) list.items.add(file);
  return list.files;
}

// Files dropped anywhere on the page are the images. Only a drag of files
// lights the outline, and it goes out soon after the drag stops passing
// over the page, however the drag ends.
let dragging = 0;
const dragoff = () => document.body.classList.remove('drop');
document.addEventListener('dragover', (event) => {
  if (!event.dataTransfer?.types.includes('Files')) return;
  event.preventDefault();
  document.body.classList.add('drop');
  clearTimeout(dragging);
  dragging = setTimeout(dragoff, 300);
});
document.addEventListener('dragleave', (event) => {
  if (event.relatedTarget === null) dragoff();
});
document.addEventListener('drop', (event) => {
  if (!event.dataTransfer?.types.includes('Files')) return;
  event.preventDefault();
  dragoff();
  // The entries must be asked for before the handler returns.
  dropped(event.dataTransfer)
    .then((files) => {
      if (files.length === 0) return;
      imageinput.files = files;
      return choose(files);
    })
    .catch(sayunforeseen);
});

// A file the browser put back in the box (Firefox does, on a reload) is
// the one chosen.
if (imageinput.files.length > 0) choosing(imageinput.files);
else
  window.addEventListener('load', () => {
    if (imageinput.files.length > 0 && chosen.generation === 0) choosing(imageinput.files);
  });

shownames();
