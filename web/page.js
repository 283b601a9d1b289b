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
import { unzipSync, zipSync } from 'fflate';
import { comparer, hexdump, trackbytes } from './compare.js';

/* global TRAKCUT_WASM */

const tracksize = 4096;
const trackcount = 35;
const imagebytes = tracksize * trackcount;
const maxprefix = 4;
const ending = '.p6';
const blankbyte = 0xff;
// Bigger than an image by at most this much looks like an image behind a
// header; far bigger than that, like something else altogether.
const headermax = 1024;
const farbigger = 16 * imagebytes;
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
const count = new Intl.NumberFormat('en');
const two = (n) => String(n).padStart(2, '0');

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

// A name every common file system takes as it is, so that no browser
// changes it on saving: no characters a system reserves, no controls or
// direction marks, no spaces or dots at either end, no device name.
function safename(name) {
  let safe = name
    .replace(/[<>:"/\\|?*\u0000-\u001f\u007f\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, '_')
    .replace(/\s+/g, ' ')
    .replace(/^[\s.]+|[\s.]+$/g, '');
  if (/^(con|prn|aux|nul|com\d|lpt\d)(\.|$)/i.test(safe)) safe = `_${safe}`;
  return safe;
}

// The files as chosen, each with the size noted when it was chosen, and
// the images read from them (a zip gives the files inside).
const chosen = { files: [], images: [], generation: 0 };

// What the tool would make of an image of size bytes, in plain words.
function verdict(size) {
  const bytes = `${count.format(size)} bytes`;
  if (size === 0) return `${bytes}: empty, so all 35 tracks come out as 0xFF (blank).`;
  if (size === imagebytes) return `${bytes}: a full image.`;
  if (size > imagebytes) return `${bytes}: longer than an image, so only the first 143,360 bytes are used.`;
  const whole = Math.ceil(size / tracksize);
  const blank = whole < trackcount ? `tracks ${two(whole)}–34 come out as 0xFF (blank)` : '';
  const padded = size % tracksize === 0 ? '' : `the end of track ${two(whole - 1)} is padded with 0xFF`;
  return `${bytes}: short, so ${[blank, padded].filter(Boolean).join(' and ')}.`;
}

// What the image looks like instead, if not like an image of a floppy.
function warning(size, head) {
  if (head[0] === 0x1f && head[1] === 0x8b) return 'This looks like a gzip file, not a disk image: unpack it first.';
  if (size > imagebytes && size <= imagebytes + headermax)
    return `This looks like an image with a ${count.format(size - imagebytes)}-byte header in front: every track would come out shifted by ${count.format(size - imagebytes)} bytes.`;
  if (size > farbigger) return 'This is far bigger than a floppy image: it may be another kind of file.';
  if (size > 0 && size < imagebytes / 2) return 'This is much smaller than a floppy image: it may be another kind of file.';
  return '';
}

const iszip = (name, head) =>
  /\.zip$/i.test(name) || (head[0] === 0x50 && head[1] === 0x4b && head[2] === 0x03 && head[3] === 0x04);

// The files of a zip, but for folders and the extra files some systems add.
function entries(bytes) {
  const files = unzipSync(bytes, {
    filter: (entry) => !entry.name.endsWith('/') && !/(^|\/)(__MACOSX\/|\._)/.test(entry.name),
  });
  return Object.entries(files).map(([name, data]) => ({ name: name.split('/').pop(), data }));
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
// null where they could not be read; a zip gives its files.
async function imagesof(files) {
  // All read at once: one after another, the waits add up.
  const read = await Promise.all(files.map(imagesoffile));
  return read.flat();
}

function samebytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

// The images of one chosen file. Its first bytes are kept from the first
// read, so that a file written again since (some browsers read the new
// bytes without a word) is refused too.
async function imagesoffile(chosenfile) {
  const { file, size } = chosenfile;
  let first = await readfile(file, size, false);
  if (first !== null && chosenfile.seen !== undefined && !samebytes(first, chosenfile.seen)) first = null;
  chosenfile.seen ??= first;
  if (first === null || !iszip(file.name, first)) return [{ name: file.name, size, bytes: first }];
  const all = await readfile(file, size, true);
  if (all === null) return [{ name: file.name, size, bytes: null }];
  let inside;
  try {
    inside = entries(all);
  } catch (error) {
    return [{ name: file.name, size, bytes: null, broken: `${file.name} looks like a zip, but it can't be unpacked (${error.message}).` }];
  }
  if (inside.length === 0) return [{ name: file.name, size, bytes: null, broken: `${file.name} is a zip with no files in it.` }];
  return inside.map(({ name, data }) => ({ name, size: data.length, bytes: data.subarray(0, imagebytes), from: file.name, head: data.subarray(0, 4) }));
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

// Sets the image against another, and mends its tracks.
const compare = comparer({ read: imagesof, verdict, patchedname: (name) => safename(`${stem(name)}-patched.dsk`) });

let compiled = null;
function module() {
  if (typeof WebAssembly === 'undefined') throw new Error('WebAssembly is not defined');
  if (compiled === null) {
    const bytes = Uint8Array.from(atob(TRAKCUT_WASM), (c) => c.charCodeAt(0));
    compiled = WebAssembly.compile(bytes);
  }
  return compiled;
}

// Runs the tool with args in a folder holding files; its exit status and
// what it wrote to standard error.
async function run(args, files) {
  let err = '';
  const decoder = new TextDecoder();
  const folder = new PreopenDirectory('.', files);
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
  return { code, err: err.trimEnd(), folder: folder.dir.contents };
}

// The tool's message, and the same in plain words.
function explain(said, name) {
  const quoted = said.match(/'(.*)'$/)?.[1] ?? '';
  if (/Can't open dskfile ''/.test(said))
    return 'No disk image is chosen yet: choose one with "Disk image" above, or drop it on this page.';
  if (/Can't read dskfile/.test(said) || /Can't open dskfile/.test(said))
    return `The browser could not read ${quoted}: it may have been moved, changed or deleted since you chose it. Choose it again.`;
  if (/Can't overwrite dskfile/.test(said))
    return `One of the track names, ${quoted}, is the name of the image itself: change the prefix.`;
  if (/Can't open spltfile/.test(said))
    return `A track file can't be made under the name ${quoted}: leave "/" out of the prefix.`;
  if (/Can't write spltfile/.test(said)) return `The track file ${quoted} could not be written: the page may be out of memory. Reload it and try again.`;
  if (/WebAssembly/.test(said))
    return 'This browser can\'t run the page\'s cutter (it has WebAssembly turned off or lacks it): use another browser, or turn WebAssembly on.';
  return `Something went wrong inside the page with ${name || 'the image'}, and nothing was saved: reload the page and try again.`;
}

function sayfailure(box, said, plain) {
  if (said !== undefined) {
    const first = document.createElement('p');
    first.className = 'said';
    first.textContent = said;
    box.append(first);
  }
  const second = document.createElement('p');
  second.className = 'plain';
  second.textContent = plain;
  box.append(second);
}

// Cuts one image with prefix: its tracks, or the tool's message.
async function cutimage(image, prefix) {
  if (image?.broken) return { plain: image.broken };
  const files = new Map();
  if (image !== null) {
    files.set(image.name, image.bytes === null ? new Unreadable([], { readonly: true }) : new File(image.bytes, { readonly: true }));
  }
  const result = await run([image?.name ?? '', prefix], files);
  if (result.code !== 0) return { said: result.err || `trakcut: exit status ${result.code}` };
  const cut = prefixof(prefix);
  return { tracks: Array.from({ length: trackcount }, (_, n) => [splitname(cut, n), result.folder.get(splitname(cut, n)).data]) };
}

let offered = null;
function withdraw() {
  if (offered !== null) URL.revokeObjectURL(offered);
  offered = null;
}

// Offers bytes as name: saves them, and leaves a link to save them again.
function offer(box, bytes, name, done) {
  withdraw();
  offered = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = offered;
  link.download = name;
  link.textContent = `Save ${name} again`;
  box.replaceChildren(`${done} `, link);
  link.click();
}

function clearcut() {
  alert.replaceChildren();
  status.textContent = '';
  withdraw();
}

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
    names.textContent = `Makes ${splitname(prefix, 0)}, ${splitname(prefix, 1)}, … ${splitname(prefix, trackcount - 1)}`;
  }
}

function showstrip(image) {
  const cells = [];
  for (let n = 0; n < trackcount; ++n) {
    const track = trackbytes(image.bytes, n);
    const blank = track.every((b) => b === blankbyte);
    const cell = document.createElement('button');
    cell.type = 'button';
    cell.textContent = two(n);
    cell.setAttribute('aria-label', `Track ${two(n)}${blank ? ', blank' : ''}`);
    cell.setAttribute('aria-pressed', 'false');
    if (blank) cell.className = 'blank';
    cell.addEventListener('click', () => {
      for (const other of cells) other.setAttribute('aria-pressed', String(other === cell));
      dump.setAttribute('aria-label', `Track ${two(n)}, bytes ${count.format(n * tracksize)} to ${count.format((n + 1) * tracksize - 1)} of the image`);
      dump.textContent = hexdump(track);
      dump.hidden = false;
      compare.show(n);
    });
    cells.push(cell);
  }
  strip.replaceChildren(...cells);
  dump.hidden = true;
  dump.textContent = '';
  trackview.hidden = false;
  compare.strip(image, cells);
}

// What each chosen image is, before the cut.
function showlook(images) {
  trackview.hidden = true;
  const about = (image) => {
    if (image.broken) return image.broken;
    if (image.bytes === null) return `${image.name} can't be read: choose it again.`;
    return [verdict(image.size), warning(image.size, image.head ?? image.bytes)].filter(Boolean).join(' ');
  };
  if (images.length === 1) {
    const [image] = images;
    const line = document.createElement('p');
    line.textContent = `${image.from ? `${image.from} holds ${image.name}: ` : ''}${about(image)}`;
    if (image.broken || image.bytes === null || warning(image.size, image.head ?? image.bytes) !== '') line.className = 'warn';
    look.replaceChildren(line);
    if (!image.broken && image.bytes !== null) showstrip(image);
  } else if (images.length > 1) {
    const list = document.createElement('ul');
    for (const image of images) {
      const item = document.createElement('li');
      item.textContent = `${image.from ? `${image.from}: ` : ''}${image.name}: ${about(image)}`;
      list.append(item);
    }
    const head = document.createElement('p');
    head.textContent = `${images.length} images, cut into one tracks.zip:`;
    look.replaceChildren(head, list);
  } else {
    look.replaceChildren();
  }
}

async function choose(files) {
  const generation = ++chosen.generation;
  chosen.files = Array.from(files, (file) => ({ file, size: file.size }));
  chosen.images = [];
  clearcut();
  look.replaceChildren();
  trackview.hidden = true;
  compare.strip(null, []);
  const images = await imagesof(chosen.files);
  if (generation !== chosen.generation) return;
  chosen.images = images;
  if (images.length === 1) prefixinput.value = defaultprefix(images[0].name);
  showlook(images);
  shownames();
}

// The zip's folder for each image: its name without the last extension,
// made safe, and " (2)" and so on for a name already taken.
function folders(images) {
  const taken = new Set();
  return images.map((image) => {
    const base = safename(stem(image.name)) || 'image';
    let folder = base;
    for (let n = 2; taken.has(folder.toLowerCase()); ++n) folder = `${base} (${n})`;
    taken.add(folder.toLowerCase());
    return folder;
  });
}

async function cut(prefix) {
  clearcut();
  const generation = chosen.generation;
  // Read again: the file may have gone or changed since it was chosen.
  const images = chosen.files.length === 0 ? [null] : await imagesof(chosen.files);
  const results = [];
  for (const image of images) results.push({ image, ...(await cutimage(image, image === null || images.length === 1 ? prefix : defaultprefix(image.name))) });
  if (generation !== chosen.generation) return;
  const failed = results.filter((r) => r.tracks === undefined);
  for (const r of failed) sayfailure(alert, r.said, r.plain ?? explain(r.said, r.image?.name));
  const good = results.filter((r) => r.tracks !== undefined);
  if (good.length === 0) return;
  if (images.length === 1) {
    const cutprefix = prefixof(prefix);
    const zipname = safename(cutprefix === '' ? 'tracks.zip' : `${cutprefix}-tracks.zip`);
    const verdictnote = images[0].size === imagebytes ? '' : ` ${verdict(images[0].size)}`;
    offer(status, zipSync(Object.fromEntries(good[0].tracks), zipentry), zipname, `${trackcount} tracks cut into ${zipname}.${verdictnote}`);
    return;
  }
  const tracks = {};
  const named = folders(good.map((r) => r.image));
  good.forEach((r, i) => {
    for (const [name, data] of r.tracks) tracks[`${named[i]}/${name}`] = data;
  });
  const left = failed.length === 0 ? '' : ` ${failed.length} of ${images.length} left out, as said above.`;
  offer(status, zipSync(tracks, batchentry), 'tracks.zip', `${trackcount} tracks of each of ${good.length} images cut into tracks.zip.${left}`);
}

imageinput.addEventListener('change', () => {
  choose(imageinput.files).catch((error) => sayfailure(alert, `trakcut: ${error.message}`, explain(error.message)));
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
    .catch((error) => {
      sayfailure(alert, `trakcut: ${error.message}`, explain(error.message));
    })
    .finally(() => {
      cutting = false;
      cutbutton.disabled = false;
    });
});

// The split files' names: prefix, track number, ".p6", with any folder.
const partname = /^(.*?)(\d\d)\.p6$/i;

// Joins the chosen track files (or the zips holding them) into an image:
// its name and bytes, or what is wrong.
async function joined(files) {
  if (files.length === 0) return { wrong: ['Choose the 35 track files, or the zip this page made.'] };
  const parts = [];
  const wrong = [];
  for (const file of files) {
    const bytes = await readfile(file, file.size, true);
    if (bytes === null) wrong.push(`${file.name} could not be read: choose it again.`);
    else if (iszip(file.name, bytes)) {
      try {
        const all = unzipSync(bytes, { filter: (entry) => !entry.name.endsWith('/') });
        for (const [name, data] of Object.entries(all)) parts.push({ name, data });
      } catch (error) {
        wrong.push(`${file.name} looks like a zip, but it can't be unpacked (${error.message}).`);
      }
    } else parts.push({ name: file.name, data: bytes });
  }
  const tracks = new Map();
  const prefixes = new Set();
  for (const { name, data } of parts) {
    const match = name.match(partname);
    if (match === null) {
      wrong.push(`${name} is not a track file: its name does not end in two digits and .p6.`);
      continue;
    }
    const [, prefix, digits] = match;
    const n = Number(digits);
    prefixes.add(prefix);
    if (n >= trackcount) wrong.push(`${name} is one track too many: an image has tracks 00 to 34.`);
    else if (data.length !== tracksize) wrong.push(`${name} is ${count.format(data.length)} bytes long, not 4,096 as a track is.`);
    else if (tracks.has(`${prefix}\0${n}`)) wrong.push(`${name} is there twice.`);
    tracks.set(`${prefix}\0${n}`, data);
  }
  if (prefixes.size > 1)
    wrong.push(`The track files have ${prefixes.size} prefixes, ${[...prefixes].map((p) => `"${p}"`).join(', ')}: join the tracks of one image at a time.`);
  const [prefix = ''] = prefixes;
  const missing = [];
  for (let n = 0; n < trackcount; ++n) if (!tracks.has(`${prefix}\0${n}`)) missing.push(two(n));
  if (prefixes.size <= 1 && missing.length > 0)
    wrong.push(`${missing.length === 1 ? 'Track' : 'Tracks'} ${missing.join(', ')} ${missing.length === 1 ? 'is' : 'are'} missing: an image needs all 35, 00 to 34.`);
  if (wrong.length > 0) return { wrong };
  const image = new Uint8Array(imagebytes);
  for (let n = 0; n < trackcount; ++n) image.set(tracks.get(`${prefix}\0${n}`), n * tracksize);
  const base = prefix.split('/').pop();
  return { name: safename(base === '' ? 'image.dsk' : `${base}.dsk`) || 'image.dsk', image };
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
        for (const line of result.wrong) {
          const p = document.createElement('p');
          p.textContent = line;
          joinalert.append(p);
        }
      } else {
        offer(joinstatus, result.image, result.name, `35 tracks joined into ${result.name}, 143,360 bytes.`);
      }
    })
    .catch((error) => {
      const p = document.createElement('p');
      p.textContent = `Something went wrong inside the page (${error.message}): reload it and try again.`;
      joinalert.append(p);
    })
    .finally(() => {
      joining = false;
      joinbutton.disabled = false;
    });
});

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
  if (event.dataTransfer.files.length > 0) {
    imageinput.files = event.dataTransfer.files;
    imageinput.dispatchEvent(new Event('change'));
  }
});

shownames();
