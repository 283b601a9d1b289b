// The names the page gives and takes: the tool's prefix (four bytes at
// most, between whole characters), the split files' names, the prefix an
// image's name suggests, what a file name can't hold on one common system
// or another, and names made safe to save or to put in a zip, short enough
// for every unzip. No DOM.
import { two } from './tracks.js';

const maxprefix = 4;
export const ending = '.p6';
// A folder in a zip the page makes is cut to this many bytes of UTF-8, well
// under the 255 that every file system takes for one part of a path, so
// that the whole path, with a folder to extract into, stays short too.
export const maxfolder = 96;

const utf8 = new TextEncoder();

// The first bytes of text, at most limit, ending between whole characters.
function cutbytes(text, limit) {
  const bytes = utf8.encode(text);
  let length = Math.min(limit, bytes.length);
  while (length > 0 && length < bytes.length && (bytes[length] & 0xc0) === 0x80) --length;
  return new TextDecoder().decode(bytes.subarray(0, length));
}

// The prefix the tool takes: at most four bytes of UTF-8, ending between
// whole characters.
export const prefixof = (text) => cutbytes(text, maxprefix);

export const splitname = (prefix, n) => prefix + two(n) + ending;
// An image's own name up to its first dot, as the prefix it suggests.
export const defaultprefix = (name) => name.split('.')[0];
// Its name without the last extension, as the folder of its tracks.
export const stem = (name) => (name.lastIndexOf('.') > 0 ? name.slice(0, name.lastIndexOf('.')) : name);

// The characters no file name may hold on one common system or another, and
// the invisible ones that change how a name reads (format controls, such as
// the marks that turn text right to left).
// eslint-disable-next-line no-control-regex -- controls are among them
const reserved = /[<>:"/\\|?*\u0000-\u001f\u007f]|\p{Cf}/u;
// eslint-disable-next-line no-control-regex -- controls are what it takes out
const unsafe = /[<>:"/\\|?*\u0000-\u001f\u007f]/g;
const invisible = /\p{Cf}/gu;

// Why the prefix the tool takes from typed can't begin a track file's name
// on every common system: the reserved character, or the dot or space it
// ends in; null when it can.
export function prefixfault(typed) {
  const prefix = prefixof(typed);
  const bad = prefix.match(reserved);
  if (bad !== null) return { reserved: bad[0] };
  if (/[. ]$/.test(prefix)) return { endsin: prefix.at(-1) };
  return null;
}

// A name every common file system takes as it is, so that no browser
// changes it on saving: no characters a system reserves, no controls or
// format marks, no spaces or dots at either end, no device name.
export function safename(name) {
  let safe = name
    .replace(invisible, '')
    .replace(unsafe, '_')
    .replace(/\s+/g, ' ')
    .replace(/^[\s.]+|[\s.]+$/g, '');
  if (/^(con|prn|aux|nul|com\d|lpt\d)(\.|$)/i.test(safe)) safe = `_${safe}`;
  return safe;
}

// A folder's name in a zip the page makes: safe, and cut to maxfolder
// bytes between whole characters (cut tells whether it was); empty when
// nothing of it is left.
export function foldername(name) {
  const safe = safename(name);
  const short = safename(cutbytes(safe, maxfolder));
  return { name: short, cut: short !== safe };
}

// Names made different, ignoring case, by " (2)", " (3)" and so on.
export function distinct(list) {
  const taken = new Set();
  return list.map((base) => {
    let name = base;
    for (let n = 2; taken.has(name.toLowerCase()); ++n) name = `${base} (${n})`;
    taken.add(name.toLowerCase());
    return name;
  });
}

// The split files' names: prefix, track number, ".p6".
export const partname = /^(.*?)(\d\d)\.p6$/i;

// A name made from an image's for a file saved from it: the image's stem,
// "-" and word before its last ending, which is kept as it is (some endings
// tell a program the sectors' order); "dsk" where it has none, "image"
// where nothing else is left; made safe to save. GAME.img gives
// GAME-patched.img, GAME gives GAME-patched.dsk.
const defaultending = 'dsk';
const defaultstem = 'image';
export function endingname(name, word) {
  const dot = name.lastIndexOf('.');
  const stem = dot < 0 ? name : name.slice(0, dot);
  const ending = dot < 0 ? '' : name.slice(dot + 1);
  return safename(`${safename(stem) === '' ? defaultstem : stem}-${word}.${safename(ending) === '' ? defaultending : ending}`);
}
