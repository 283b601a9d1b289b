// A shelf of dumps of one disk: each track's versions among them, lettered
// A for the most common, which dumps are the same throughout, and one image
// merged from the version most dumps hold of each track, or the tracks
// where none is held by most; with the words the page says of each. A
// track is compared as the tool cuts it: 0xFF past a dump's end, so that a
// track cut short is a version of its own, and a track all 0xFF is blank,
// never a version. No DOM.
import { endingname } from './names.js';
import { blankbyte, capital, count, counted, imagebytes, inwords, isblank, samebytes, trackbytes, trackcount, tracknames, tracksize, two } from './tracks.js';

const letters = 26;
const firstletter = 'A'.charCodeAt(0);
// A list of sources longer than this is said by the dumps it leaves out.
const fewsources = 3;
const blanktrack = () => new Uint8Array(tracksize).fill(blankbyte);

// The letter of the version ranked i (0 for the most common): A to Z,
// then AA, AB and on, as spreadsheet columns go.
export function letterof(i) {
  let letter = '';
  for (let n = i + 1; n > 0; n = Math.floor((n - 1) / letters)) letter = String.fromCharCode(firstletter + ((n - 1) % letters)) + letter;
  return letter;
}

// Puts value in the list map holds for key.
function add(map, key, value) {
  const list = map.get(key);
  if (list === undefined) map.set(key, [value]);
  else list.push(value);
}

// A track's 4,096 bytes, seen as 32-bit words to hash: the dump's own
// bytes where they are whole and aligned, else a copy padded as cut.
function trackwords(bytes, n) {
  const start = bytes.byteOffset + n * tracksize;
  const track = (n + 1) * tracksize <= bytes.length && start % 4 === 0 ? bytes.subarray(n * tracksize, (n + 1) * tracksize) : trackbytes(bytes, n);
  return { track, words: new Int32Array(track.buffer, track.byteOffset, tracksize / 4) };
}

// A cheap hash of a track's 32-bit words (Murmur3's mixing): equal tracks
// hash equal; tracks that hash equal are still compared byte by byte.
export function trackhash(words) {
  let h = 0;
  for (let i = 0; i < words.length; ++i) {
    let k = Math.imul(words[i], 0xcc9e2d51);
    k = Math.imul((k << 15) | (k >>> 17), 0x1b873593);
    h ^= k;
    h = (Math.imul((h << 13) | (h >>> 19), 5) + 0xe6546b64) | 0;
  }
  return h;
}

// The versions of every track among dumps ([{name, bytes}], the Disk image
// first). For each track: versions, [{letter, bytes, rows}] the most
// common first, those held by as many dumps in the order of the first row
// holding them; blank, the rows that hold it blank; common, the first row
// holding version A (null where every dump is blank); cells, a row each,
// {letter (null for blank), count (the dumps holding the same)}. For each
// row (a dump): its name; differ, the tracks where it holds other than
// version A (blank too, where there is an A). groups: the rows of each set
// of two or more dumps the same in every track, in the order of rows.
// Each track is hashed once, by hash.
export function versions(dumps, hash = trackhash) {
  // Each row's version of each track, as an index into that track's
  // versions in the order first met; -1 for blank.
  const ids = dumps.map(() => new Int32Array(trackcount));
  const tracks = [];
  for (let n = 0; n < trackcount; ++n) {
    const met = [];
    const byhash = new Map();
    const blank = [];
    dumps.forEach(({ bytes }, row) => {
      const { track, words } = trackwords(bytes, n);
      const h = hash(words);
      let id = byhash.get(h)?.find((i) => samebytes(met[i].bytes, track));
      if (id === undefined) {
        id = met.length;
        met.push({ bytes: track, rows: [], blank: isblank(track) });
        add(byhash, h, id);
      }
      met[id].rows.push(row);
      if (met[id].blank) blank.push(row);
    });
    // Sorting is stable: versions held by as many keep the order met.
    const ranked = met.filter((v) => !v.blank).sort((a, b) => b.rows.length - a.rows.length);
    const rank = new Map(ranked.map((v, i) => [v, i]));
    met.forEach((v) => {
      for (const row of v.rows) ids[row][n] = v.blank ? -1 : rank.get(v);
    });
    const held = ranked.map((v, i) => ({ letter: letterof(i), bytes: v.bytes, rows: v.rows }));
    const cells = ids.map((id) => (id[n] < 0 ? { letter: null, count: blank.length } : { letter: held[id[n]].letter, count: held[id[n]].rows.length }));
    tracks.push({ versions: held, blank, common: held.length > 0 ? held[0].rows[0] : null, cells });
  }
  const rows = dumps.map(({ name }, row) => {
    const differ = [];
    for (let n = 0; n < trackcount; ++n) if (ids[row][n] !== 0 && tracks[n].versions.length > 0) differ.push(n);
    return { name, differ };
  });
  const alike = new Map();
  ids.forEach((id, row) => add(alike, id.join(), row));
  const groups = [...alike.values()].filter((group) => group.length > 1);
  return { tracks, rows, groups };
}

// The accessible name of the cell of track n of the dump named name, its
// letter (null for blank) held by holding of total dumps: "dump02.dsk,
// track 25: version B, 1 of 20 dumps", "… : blank, 3 of 20 dumps".
export function cellname(name, n, letter, holding, total) {
  const what = letter === null ? 'blank' : `version ${letter}`;
  return `${name}, track ${two(n)}: ${what}, ${count.format(holding)} of ${counted(total, 'dump')}`;
}

// The name of the row of the dump named name, differ the tracks where it
// differs: "dump02.dsk: 2 tracks differ from the most common".
export function rowname(name, differ) {
  if (differ.length === 0) return `${name}: no track differs from the most common`;
  return `${name}: ${counted(differ.length, 'track')} ${differ.length === 1 ? 'differs' : 'differ'} from the most common`;
}

// A line for each group of dumps (rows of dumps, [{name}]) the same:
// "a.dsk and b.dsk are the same."
export const groupwords = (dumps, groups) => groups.map((group) => `${inwords(group.map((row) => dumps[row].name))} are the same.`);

// Why the merge is refused: the tracks where versions tie for the most.
export function nomajority(tied) {
  if (tied.length === trackcount) return `None of the ${trackcount} tracks has a majority: choose a version for each in the table.`;
  if (tied.length === 1) return `Track ${two(tied[0])} has no majority: choose a version for it in the table.`;
  return `${capital(tracknames(tied))} have no majority: choose a version for each in the table.`;
}

// Where a merged track came from, the rows holding it among the dumps
// named names: those rows' names, or, when they are many, all but the
// others.
function fromwords(rows, names) {
  if (rows.length <= fewsources || rows.length <= names.length - rows.length) return inwords(rows.map((row) => names[row]));
  const held = new Set(rows);
  return `all but ${inwords(names.filter((_, row) => !held.has(row)))}`;
}

// The status of a merged image saved as name, size bytes long, from
// sources (a track each, {rows, agree, chosen}) of the dumps named names:
// the tracks from the same dumps together, in track order, a choice said
// as such, and last the tracks every dump holds alike (chosen or not).
export function mergedwords(name, size, sources, names) {
  const said = new Map();
  sources.forEach(({ rows, agree, chosen }, n) => {
    if (!agree) add(said, `from ${fromwords(rows, names)}${chosen ? ', as you chose' : ''}`, n);
  });
  const parts = [...said].map(([words, tracks]) => `${tracks.length === trackcount ? 'every track' : tracknames(tracks)} ${words}`);
  if (parts.length === 0) parts.push('every track: all agree');
  else if (sources.some((s) => s.agree)) parts.push('every other track: all agree');
  return `Saved ${name}: ${counted(size, 'byte')}. ${capital(parts.join('; '))}.`;
}

// The merged image's name: "-merged" before the Disk image's ending.
export const mergedname = (name) => endingname(name, 'merged');

// One image merged from dumps ([{name, bytes}], the Disk image first):
// each track from the version more dumps hold than any other, a blank
// counted only where no dump has data for it, or from the dump chosen for
// it (a Map, track -> row), which always wins. {tied, sentence} when a
// track not chosen has two or more versions held by the most; else
// {bytes, name, sources, sentence}: the Disk image's every byte (and at
// least 143,360) with each track written over by its merged version, and
// for each track {rows, names, agree, chosen}: the dumps holding that
// version, whether every dump does, whether it was chosen.
export function merge(dumps, chosen = new Map(), table = versions(dumps)) {
  const names = dumps.map((d) => d.name);
  const tied = [];
  const picked = table.tracks.map(({ versions: held, blank }, n) => {
    if (chosen.has(n)) {
      const row = chosen.get(n);
      if (!Number.isInteger(row) || row < 0 || row >= dumps.length) throw new RangeError(`no dump ${row} to choose track ${n} from`);
      const letter = table.tracks[n].cells[row].letter;
      const version = letter === null ? { bytes: blanktrack(), rows: blank } : held.find((v) => v.letter === letter);
      return { version, chosen: true };
    }
    if (held.length > 1 && held[1].rows.length === held[0].rows.length) tied.push(n);
    return { version: held[0] ?? { bytes: blanktrack(), rows: blank }, chosen: false };
  });
  if (tied.length > 0) return { tied, sentence: nomajority(tied) };
  const image = dumps[0].bytes;
  const bytes = new Uint8Array(Math.max(image.length, imagebytes));
  bytes.set(image);
  const sources = picked.map(({ version, chosen: choice }, n) => {
    bytes.set(version.bytes, n * tracksize);
    return { rows: version.rows, names: version.rows.map((row) => names[row]), agree: version.rows.length === dumps.length, chosen: choice };
  });
  const name = mergedname(names[0]);
  return { bytes, name, sources, sentence: mergedwords(name, bytes.length, sources, names) };
}
