// The floor page's script, for bench/page.mjs: each of the page's timed jobs
// done with the least work that gives the same output, so that the page's
// time can be set against it:
//
// - cut: the image's first 143,360 bytes read again (the page reads them
//   again too, since the file may have changed), the 35 tracks as views of
//   them, zipped with the same fflate at the same level, a Blob, its URL
//   and a click on a link to save it;
// - compare: the other image's first 143,360 bytes read, each track set
//   against the image's in place until the first byte that differs, the
//   strip's labels and the lines saying which differ;
// - save: the image read again whole (the page saves the file's every
//   byte, as it is now), the replaced track written over its place in what
//   was read, a Blob of it, offered as the cut's zip is (an image of
//   143,360 bytes with track 00 replaced, or of 819,200 with track 20 taken
//   from the image compared with);
// - use every differing track: the differing tracks, known from the
//   comparison, copied into place in the image as patched, and the 35
//   marks drawn again;
// - a shelf of dumps (several files under "Compare with"): each file's
//   first 143,360 bytes read, each track hashed (its 32-bit words, by a
//   hash cheaper than the page's), its versions counted by hash and
//   lettered by count, and the table drawn, a cell's letter and accessible
//   name each; merged: the
//   Disk image read again whole, the most common version of each track
//   written over it, a Blob, offered;
// - a zip of one entry of 1 GiB: its first four bytes, the end of its
//   central directory and the directory read by slices, the entry's local
//   header for where its data starts, and only as much of the data read and
//   inflated (by the browser's own DecompressionStream, a small piece at a
//   time) as gives the first 143,360 bytes; the line saying what it is, and
//   the strip.
//
// It knows only what those jobs need: one image of 143,360 bytes or more
// (or one short of it, padded as cut, to compare and mend), its
// tracks cut with the prefix its name (in ASCII, with an ending) suggests,
// and a zip of one deflated entry, without zip64 or a comment; tracks that
// hash alike are taken to be alike, and a merge with a tie is refused. It imports
// nothing of the page's but fflate, and says what the page says in those
// cases: bench/page.mjs sets what it makes beside what the page makes.
import { zipSync } from 'fflate';

const $ = (id) => document.getElementById(id);
const tracksize = 4096;
const trackcount = 35;
const imagebytes = tracksize * trackcount;
// The zip of one image's tracks as the page makes it: made on Unix, each
// entry a regular file of mode 0644, deflated at level 6.
const zipoptions = { os: 3, attrs: (0o100644 << 16) >>> 0, level: 6 };
const count = new Intl.NumberFormat('en');
const two = (n) => String(n).padStart(2, '0');
const blankbyte = 0xff;
const isblank = (bytes) => bytes.every((b) => b === blankbyte);
const tracklist = (numbers) => (numbers.length < 2 ? numbers.map(two).join('') : `${numbers.slice(0, -1).map(two).join(', ')} and ${two(numbers.at(-1))}`);
// What the page says of an image of 143,360 bytes, and of an entry far
// longer.
const fullimage = `${count.format(imagebytes)} bytes: a full image.`;
const longentry = (size) =>
  `${count.format(size)} bytes: longer than an image, so only the first 143,360 bytes are used. This is far bigger than a floppy image: it may be another kind of file. Only the image's first 143,360 bytes were read: its size is the zip's word, and the rest is not checked.`;
const localsignature = 0x04034b50;
const endsignature = 0x06054b50;
const endbytes = 22;
const localbytes = 30;
// The entry's deflated bytes are read a slice at a time and inflated a
// piece at a time.
const slicebytes = 65536;
const piecebytes = 1024;

// The image chosen: its name, size and first 143,360 bytes; which tracks
// are blank; the track replaced and its bytes.
const state = { image: null, blank: [], replaced: null, other: null, differ: [], patched: null, versions: null, dumps: null };

// A slice of file: its bytes.
const bytesof = async (file, from, to) => new Uint8Array(await file.slice(from, to).arrayBuffer());
const view = (bytes) => new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);

// An image's first 143,360 bytes as cut: 0xFF past a short one's end.
function padded(bytes) {
  if (bytes.length >= imagebytes) return bytes;
  const whole = new Uint8Array(imagebytes).fill(blankbyte);
  whole.set(bytes);
  return whole;
}

// Track n of a full image: a view of its bytes.
const track = (bytes, n) => bytes.subarray(n * tracksize, (n + 1) * tracksize);

// Saves bytes (a Blob's parts) as name, the link to save it again left in
// box after the words done.
function offer(box, parts, name, done) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob(parts, { type: 'application/octet-stream' }));
  link.download = name;
  link.textContent = `Save ${name} again`;
  box.replaceChildren(`${done} `, link);
  link.click();
}

// The strip's 35 buttons, each labelled with its marks.
function drawstrip(bytes) {
  const cells = [];
  state.blank = [];
  for (let n = 0; n < trackcount; ++n) {
    const blank = isblank(track(bytes, n));
    state.blank.push(blank);
    const cell = document.createElement('button');
    cell.type = 'button';
    cell.textContent = two(n);
    cell.tabIndex = n === 0 ? 0 : -1;
    cell.setAttribute('aria-pressed', 'false');
    cell.setAttribute('aria-label', blank ? `Track ${two(n)}, blank` : `Track ${two(n)}`);
    cell.className = blank ? 'blank' : '';
    cells.push(cell);
  }
  $('strip').replaceChildren(...cells);
}

function sayline(box, text, warn) {
  const line = document.createElement('p');
  line.textContent = text;
  if (warn) line.className = 'warn';
  box.replaceChildren(line);
}

// The one entry of the zip file: what its central directory says, and the
// first 143,360 bytes of its data, inflated and no more.
async function lookzip(file) {
  const end = view(await bytesof(file, file.size - endbytes, file.size));
  if (end.getUint32(0, true) !== endsignature) throw new Error('the floor reads only zips without a comment');
  const at = end.getUint32(16, true);
  const directory = await bytesof(file, at, at + end.getUint32(12, true));
  const entry = view(directory);
  const compressed = entry.getUint32(20, true);
  const size = entry.getUint32(24, true);
  const name = new TextDecoder().decode(directory.subarray(46, 46 + entry.getUint16(28, true)));
  const local = entry.getUint32(42, true);
  const header = view(await bytesof(file, local, local + localbytes));
  if (header.getUint32(0, true) !== localsignature) throw new Error('no local header where the directory says');
  const from = local + localbytes + header.getUint16(26, true) + header.getUint16(28, true);
  // Inflated a small piece at a time, so that no more of the entry is
  // inflated than gives its first bytes: a piece of deflated zeros gives
  // a thousand times its length.
  const bytes = new Uint8Array(Math.min(size, imagebytes));
  let have = 0;
  const inflater = new DecompressionStream('deflate-raw');
  const writer = inflater.writable.getWriter();
  const reader = inflater.readable.getReader();
  const filled = (async () => {
    while (have < bytes.length) {
      const { done, value } = await reader.read();
      if (done) break;
      const taken = Math.min(value.length, bytes.length - have);
      bytes.set(value.subarray(0, taken), have);
      have += taken;
    }
    // The rest is not wanted: the stream is given up.
    await reader.cancel();
  })();
  writer.closed.catch(() => {});
  for (let offset = from; offset < from + compressed && have < bytes.length; offset += slicebytes) {
    const data = await bytesof(file, offset, Math.min(offset + slicebytes, from + compressed));
    for (let i = 0; i < data.length && have < bytes.length; i += piecebytes) await writer.write(data.subarray(i, i + piecebytes)).catch(() => {});
  }
  if (have < bytes.length) await writer.close();
  await filled;
  if (have < bytes.length) throw new Error('the entry inflates to fewer bytes than the floor needs');
  if (size <= 16 * imagebytes) throw new Error('the floor reads only an entry far longer than an image');
  sayline($('look'), `${file.name} holds ${name}: ${longentry(size)}`, true);
  drawstrip(bytes);
}

async function chooseimage(file) {
  const head = await bytesof(file, 0, 4);
  if (view(head).getUint32(0, true) === localsignature) return lookzip(file);
  const bytes = padded(await bytesof(file, 0, imagebytes));
  state.image = { name: file.name, size: file.size, bytes };
  state.replaced = null;
  sayline($('look'), fullimage, false);
  drawstrip(bytes);
}

async function cut() {
  const file = $('image').files[0];
  const bytes = await bytesof(file, 0, imagebytes);
  if (bytes.length !== imagebytes) throw new Error('the floor takes only full images');
  // The tool takes four bytes of the name up to its first dot: four
  // characters of a name in ASCII.
  const prefix = file.name.split('.')[0].slice(0, 4);
  const tracks = {};
  for (let n = 0; n < trackcount; ++n) tracks[`${prefix}${two(n)}.p6`] = track(bytes, n);
  const name = `${prefix}-tracks.zip`;
  offer($('status'), [zipSync(tracks, zipoptions)], name, `${trackcount} tracks cut into ${name}.`);
}

// Whether track n of the full images a and b differ.
function differs(a, b, n) {
  for (let i = n * tracksize; i < (n + 1) * tracksize; ++i) if (a[i] !== b[i]) return true;
  return false;
}

async function compare(file) {
  const { image } = state;
  const other = await bytesof(file, 0, imagebytes);
  if (other.length !== imagebytes) throw new Error('the floor takes only full images');
  const differ = [];
  state.other = { name: file.name, bytes: other };
  state.differ = differ;
  state.patched = Uint8Array.from(image.bytes);
  const cells = $('strip').children;
  for (let n = 0; n < trackcount; ++n) {
    const mark = differs(image.bytes, other, n) ? 'differs' : 'same';
    if (mark === 'differs') differ.push(n);
    const blank = state.blank[n];
    cells[n].setAttribute('aria-label', blank ? `Track ${two(n)}, blank, ${mark}` : `Track ${two(n)}, ${mark}`);
    cells[n].className = blank ? `blank ${mark}` : mark;
  }
  $('legend').textContent = 'Marks: ≠ differs, = same.';
  $('useall').hidden = differ.length === 0;
  const lines = [
    differ.length === 0
      ? 'The two images are the same: all 35 tracks are alike, byte for byte, as the tool cuts them.'
      : `${differ.length} of 35 tracks ${differ.length === 1 ? 'differs' : 'differ'}: ${tracklist(differ)}.`,
    `Disk image, ${image.name}: ${fullimage}`,
    `Compare with, ${file.name}: ${fullimage}`,
  ].map((text) => {
    const line = document.createElement('p');
    line.textContent = text;
    return line;
  });
  $('comparelook').replaceChildren(...lines);
}

async function savepatched() {
  const { image, replaced } = state;
  const { n, bytes } = replaced;
  const whole = new Uint8Array(await $('image').files[0].arrayBuffer());
  whole.set(bytes, n * tracksize);
  // The image's name with "-patched" before its ending.
  const dot = image.name.lastIndexOf('.');
  const name = `${image.name.slice(0, dot)}-patched${image.name.slice(dot)}`;
  offer($('patchstatus'), [whole], name, `Saved ${name}: 143,360 bytes, ${image.name} with track ${two(n)} replaced. ${image.name} itself is not changed.`);
}

// The differing tracks, from the comparison, copied into place; every
// track is then the same as the other's, and marked so.
function useall() {
  const { patched, other, differ } = state;
  const taken = new Set(differ);
  for (const n of differ) patched.set(track(other.bytes, n), n * tracksize);
  const cells = $('strip').children;
  for (let n = 0; n < trackcount; ++n) {
    const blank = taken.has(n) ? isblank(track(patched, n)) : state.blank[n];
    const marks = [...(blank ? ['blank'] : []), ...(taken.has(n) ? ['replaced'] : []), 'same'];
    cells[n].setAttribute('aria-label', [`Track ${two(n)}`, ...marks].join(', '));
    cells[n].className = marks.join(' ');
  }
}

// The letter of the version ranked i: A to Z, then AA, AB and on.
function letterof(i) {
  let letter = '';
  for (let n = i + 1; n > 0; n = Math.floor((n - 1) / 26)) letter = String.fromCharCode(65 + ((n - 1) % 26)) + letter;
  return letter;
}

// A track's 32-bit words hashed as FNV-1a hashes bytes, a word a step:
// cheaper than the page's hash, and each step one to one, so that tracks
// a word apart never hash alike.
const fnvprime = 0x01000193;
function hash(words) {
  let h = 0x811c9dc5 | 0;
  for (let i = 0; i < words.length; ++i) h = Math.imul(h ^ words[i], fnvprime);
  return h;
}

// The table of every dump: the Disk image and files, each track's versions
// counted by hash and lettered by count, the most first.
async function shelf(files) {
  const dumps = [state.image, ...(await Promise.all(Array.from(files, async (file) => ({ name: file.name, bytes: padded(await bytesof(file, 0, imagebytes)) }))))];
  const total = dumps.length;
  const words = dumps.map(({ bytes }) => new Int32Array(bytes.buffer, bytes.byteOffset, imagebytes / 4));
  const tracks = [];
  for (let n = 0; n < trackcount; ++n) {
    const byhash = new Map();
    const of = [];
    for (let row = 0; row < total; ++row) {
      const h = hash(words[row].subarray((n * tracksize) / 4, ((n + 1) * tracksize) / 4));
      let version = byhash.get(h);
      if (version === undefined) {
        const bytes = track(dumps[row].bytes, n);
        version = { bytes, count: 0, blank: isblank(bytes) };
        byhash.set(h, version);
      }
      ++version.count;
      of.push(version);
    }
    const blanks = of.filter((v) => v.blank).length;
    // Sorting is stable: versions held by as many keep the order met.
    const ranked = [...byhash.values()].filter((v) => !v.blank).sort((x, y) => y.count - x.count);
    ranked.forEach((v, i) => {
      v.letter = letterof(i);
    });
    tracks.push({ of, blanks, common: ranked[0] ?? null, tied: ranked.length > 1 && ranked[1].count === ranked[0].count });
  }
  state.versions = tracks;
  state.dumps = dumps;
  const grid = document.createElement('table');
  grid.setAttribute('role', 'grid');
  const head = document.createElement('tr');
  head.append(document.createElement('th'));
  for (let n = 0; n < trackcount; ++n) head.append(Object.assign(document.createElement('th'), { textContent: two(n) }));
  grid.append(head);
  dumps.forEach(({ name }, row) => {
    const tr = document.createElement('tr');
    const th = document.createElement('th');
    th.setAttribute('scope', 'row');
    th.textContent = name;
    tr.append(th);
    for (let n = 0; n < trackcount; ++n) {
      const version = tracks[n].of[row];
      const td = document.createElement('td');
      td.textContent = version.blank ? '·' : version.letter;
      const held = version.blank ? tracks[n].blanks : version.count;
      td.setAttribute('aria-label', `${name}, track ${two(n)}: ${version.blank ? 'blank' : `version ${version.letter}`}, ${count.format(held)} of ${count.format(total)} dumps`);
      tr.append(td);
    }
    grid.append(tr);
  });
  const button = document.createElement('button');
  button.type = 'button';
  button.textContent = 'Merge into one image';
  const status = document.createElement('p');
  status.setAttribute('role', 'status');
  button.addEventListener('click', () => merge(status).catch(said(status)));
  $('shelf').hidden = false;
  $('shelf').replaceChildren(grid, button, status);
  sayline($('comparelook'), `${total} dumps, compared track by track in the table below.`, false);
}

// The Disk image read again whole, the most common version of each track
// written over it, offered.
async function merge(status) {
  const { versions, image } = state;
  if (versions.some((t) => t.tied)) throw new Error('the floor merges only where every track has a majority');
  const whole = new Uint8Array(await $('image').files[0].arrayBuffer());
  const bytes = whole.length >= imagebytes ? whole : padded(whole);
  for (let n = 0; n < trackcount; ++n) bytes.set(versions[n].common?.bytes ?? new Uint8Array(tracksize).fill(blankbyte), n * tracksize);
  const dot = image.name.lastIndexOf('.');
  const name = `${image.name.slice(0, dot)}-merged${image.name.slice(dot)}`;
  offer(status, [bytes], name, `Saved ${name}.`);
}

const said = (box) => (error) => sayline(box, `floor: ${error.message}`, true);
$('image').addEventListener('change', () => chooseimage($('image').files[0]).catch(said($('look'))));
$('cut').addEventListener('submit', (event) => {
  event.preventDefault();
  cut().catch(said($('status')));
});
$('compare').addEventListener('change', () => {
  const { files } = $('compare');
  if (files.length === 0) return;
  (files.length > 1 ? shelf(files) : compare(files[0])).catch(said($('comparelook')));
});
// Outside the timing, as bench/page.mjs uses them between rounds: the
// comparison stopped, and every track put back.
$('stopcompare').addEventListener('click', () => {
  $('compare').value = '';
  $('shelf').replaceChildren();
  $('shelf').hidden = true;
});
$('undoall').addEventListener('click', () => {
  state.patched.set(state.image.bytes);
  for (const n of state.differ) {
    const blank = state.blank[n];
    $('strip').children[n].setAttribute('aria-label', blank ? `Track ${two(n)}, blank, differs` : `Track ${two(n)}, differs`);
  }
});
$('useall').addEventListener('click', useall);
// A track chosen in the strip: with an image compared, "Use track NN" takes
// it from the other.
$('strip').addEventListener('click', (event) => {
  const n = [...$('strip').children].indexOf(event.target.closest('button'));
  if (n < 0 || state.other === null) return;
  $('usetrack').hidden = false;
  $('usetrack').onclick = () => {
    state.replaced = { n, bytes: track(state.other.bytes, n).slice() };
    $('savepatched').hidden = false;
  };
});
// Track 00 replaced, as bench/page.mjs does on the page, outside the timing.
$('replace').addEventListener('change', () => {
  $('replace')
    .files[0].arrayBuffer()
    .then((buffer) => {
      state.replaced = { n: 0, bytes: new Uint8Array(buffer) };
      $('savepatched').hidden = false;
    })
    .catch(said($('patchstatus')));
});
$('savepatched').addEventListener('click', () => savepatched().catch(said($('patchstatus'))));
