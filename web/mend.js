// Mending an image from another: the bytes a patched image is saved as
// (every byte of the chosen file, the replaced tracks written over theirs)
// and its name, what "Replace track NN" takes from a chosen file, and the
// words for it all: which tracks differ, where in a track by sector, which
// two tracks hold each other's bytes, what a track was replaced by or put
// back as, and what bytes past an image's end look like. No DOM.
import { istrackpath } from './images.js';
import { endingname, partname } from './names.js';
import { blankbyte, capital, counted, differences, hex2, imagebytes, inwords, isblank, samebytes, trackbytes, trackcount, tracklist, tracknames, tracksize, two } from './tracks.js';
import { warning } from './words.js';

// A track's sectors, as the people mending a dump count them.
export const sectorsize = 256;
const sectorcount = tracksize / sectorsize;

// Track numbers as given, one or a list, in order and each once.
const numbersof = (tracks) => [...new Set([tracks].flat())].sort((a, b) => a - b);

// "track 20 of good.dsk", "tracks 03 and 17 of good.dsk": where tracks
// taken from another image came from.
export const trackof = (tracks, name) => `${tracknames(numbersof(tracks))} of ${name}`;

// The name a patched image is saved under: "-patched" before its ending.
export const patchedname = (name) => endingname(name, 'patched');

// What Save gives, in words: the saved size and, beside the replaced
// tracks, what of the file it kept or added.
function savedwords(name, filesize, saved, numbers) {
  const replaced = numbers.length === 0 ? 'with no track replaced' : `with ${tracknames(numbers)} replaced`;
  let kept = '';
  if (filesize > imagebytes) {
    const tail = filesize - imagebytes;
    kept = `; the ${counted(tail, 'byte')} past its 35 tracks ${tail === 1 ? 'is' : 'are'} kept`;
  } else if (saved > filesize) {
    // The blank bytes added: those between the file's end and the end of
    // the last replaced track that no replaced track covers.
    const covered = numbers.reduce((sum, n) => sum + Math.max(0, (n + 1) * tracksize - Math.max(filesize, n * tracksize)), 0);
    const blank = saved - filesize - covered;
    const between = blank === 0 ? '' : `, with ${counted(blank, 'blank byte')} before that track`;
    kept = `; past the ${counted(filesize, 'byte')} of ${name} it goes on to the end of track ${two(numbers.at(-1))}${between}`;
  } else if (filesize < imagebytes) {
    kept = `; nothing is added past the end of ${name}, which is short of a full image`;
  }
  return `Saved ${patchedname(name)}: ${counted(saved, 'byte')}, ${name} ${replaced}${kept}. ${name} itself is not changed.`;
}

// The bytes to save for file (the chosen image's every byte) with the
// tracks in replaced (a Map, track number -> its 4,096 bytes) written over
// theirs: a file longer than an image keeps what follows its 35 tracks, a
// short one grows only as far as the end of the last replaced track, with
// blank bytes (0xFF) where neither it nor a replaced track has any. With
// the image's name, the sentence saying what was saved.
export function patchedimage(file, replaced, name) {
  const numbers = [...replaced.keys()].sort((a, b) => a - b);
  for (const n of numbers) {
    if (!Number.isInteger(n) || n < 0 || n >= trackcount) throw new RangeError(`no track ${n}`);
    if (replaced.get(n).length !== tracksize) throw new RangeError(`track ${n} is not ${tracksize} bytes`);
  }
  const end = numbers.length === 0 ? 0 : (numbers.at(-1) + 1) * tracksize;
  const bytes = new Uint8Array(Math.max(file.length, end)).fill(blankbyte);
  bytes.set(file);
  for (const n of numbers) bytes.set(replaced.get(n), n * tracksize);
  return { bytes, sentence: name === undefined ? null : savedwords(name, file.length, bytes.length, numbers) };
}

// Where two tracks differ, by sector: every sector that differs, how many
// bytes in all, and the first; null where they are the same.
export function sectorwords(a, b) {
  const at = differences(a, b);
  if (at.length === 0) return null;
  const sectors = [...new Set(at.map((i) => Math.floor(i / sectorsize)))];
  const [first] = at;
  const byte = hex2(first % sectorsize);
  if (sectors.length === 1) {
    const where = at.length === 1 ? `, byte ${byte}` : `; the first is byte ${byte}`;
    return `Sector ${sectors[0]} differs: ${counted(at.length, 'byte')}${where}.`;
  }
  const which = sectors.length === sectorcount ? `All ${sectorcount} sectors` : `Sectors ${inwords(sectors)}`;
  return `${which} differ: ${counted(at.length, 'byte')}; the first is byte ${byte} of sector ${sectors[0]}.`;
}

// The pairs of tracks [i, j], i < j, that hold each other's bytes: both
// differ between own and other (each an image's 35 tracks, as cut), own's
// track i is other's track j and own's j is other's i. A blank track is
// no swap's half: an unread track is blank wherever it was. Each track is
// in one pair at most, the first it makes, so that every pair named is
// true of the tracks as they are.
export function swappairs(own, other) {
  const pairs = [];
  const taken = new Set();
  const candidate = (n) => !taken.has(n) && !isblank(own[n]) && !samebytes(own[n], other[n]);
  for (let i = 0; i < trackcount; ++i) {
    if (!candidate(i)) continue;
    for (let j = i + 1; j < trackcount; ++j)
      if (candidate(j) && samebytes(own[i], other[j]) && samebytes(own[j], other[i])) {
        pairs.push([i, j]);
        taken.add(i).add(j);
        break;
      }
  }
  return pairs;
}

// The same pairs in words, othername the name of the image compared with:
// a sentence each.
export const swaps = (own, other, othername) =>
  swappairs(own, other).map(([i, j]) => `Track ${two(i)} holds what track ${two(j)} holds in ${othername}, and track ${two(j)} what ${two(i)} holds.`);

// How many of the 35 tracks differ (numbers, the tracks that do), and
// which.
export function differwords(numbers) {
  const differ = numbersof(numbers);
  if (differ.length === 0) return 'The two images are the same: all 35 tracks are alike, byte for byte, as the page cuts them.';
  if (differ.length === trackcount) return 'All 35 tracks differ.';
  return `${differ.length} of 35 tracks ${differ.length === 1 ? 'differs' : 'differ'}: ${tracklist(differ)}.`;
}

// Counts sector-sized runs of one byte value (blank, zeroed and formatted
// sectors) in the first image's worth of bytes from start on, a sector
// apart.
function evensectors(bytes, start) {
  let runs = 0;
  for (let at = start; at + sectorsize <= Math.min(bytes.length, start + imagebytes); at += sectorsize)
    if (bytes.subarray(at, at + sectorsize).every((b) => b === bytes[at])) ++runs;
  return runs;
}

// The tracks of other found in bytes from start on, at their place; blank
// ones don't count, as every short dump holds them.
function tracksfound(bytes, start, other) {
  let found = 0;
  for (let n = 0; n < trackcount; ++n) {
    const theirs = trackbytes(other, n);
    const at = start + n * tracksize;
    if (!isblank(theirs) && samebytes(bytes.subarray(at, at + tracksize), theirs)) ++found;
  }
  return found;
}

// What a file of size bytes beginning with first looks like, where it is
// not like a floppy's image: the warning words.js gives, except that a
// file a little longer than an image (where the warning says "a header in
// front") whose first 143,360 bytes look like the image is told to have a
// trailer after it. They look like the image when, of the two ways to read the file, as
// image then trailer or as header then image:
// - more of other's tracks (the image compared with, where given; blank
//   tracks aside) are found at their place read the first way than the
//   second;
// - failing that, more sectors of one byte value all through (blank,
//   zeroed or freshly formatted ones, which most disks hold) start a
//   whole number of sectors from the file's start than from the header's
//   end. Read the right way, every such sector counts; read the wrong
//   way, only where the end of one sector and the start of the next
//   happen to be one value, as inside a run of them, which gives one
//   fewer than it holds. A header of whole sectors moves them all alike,
//   so that it can't be told from a trailer that way.
// Where neither tells, the warning stands.
export function trailer(size, first, other) {
  const said = warning(size, first);
  // The sizes that may be a header or a trailer are the ones the warning
  // says a header of: where it says anything else, it stands.
  if (!said.includes('-byte header in front')) return said;
  const extra = size - imagebytes;
  const atstart = [];
  const afterheader = [];
  if (other !== undefined) {
    atstart.push(tracksfound(first, 0, other));
    afterheader.push(tracksfound(first, extra, other));
  }
  if (extra % sectorsize !== 0) {
    atstart.push(evensectors(first, 0));
    afterheader.push(evensectors(first, extra));
  }
  // The first test that tells decides.
  const told = atstart.findIndex((found, i) => found !== afterheader[i]);
  if (told < 0 || atstart[told] < afterheader[told]) return said;
  return `This looks like an image with a trailer of ${counted(extra, 'byte')} after the image, which the cut leaves out.`;
}

// The words for tracks (a number, or a list) put in the image named image,
// from where: a phrase naming where the bytes came from ("good20.p6",
// "good20.p6 from good-tracks.zip", "track 20 of good.dsk"), or null when
// they are put back as they are in the image. same: the bytes put in are
// the image's own, so nothing is replaced; all: "Undo all" put back every
// track replaced.
export function replacedwords(tracks, from, image, { same = false, all = false } = {}) {
  const numbers = numbersof(tracks);
  const one = numbers.length === 1;
  const named = capital(tracknames(numbers));
  if (from === null) return all ? `Every track is back as it is in ${image}.` : `${named} ${one ? 'is' : 'are'} back as ${one ? 'it is' : 'they are'} in ${image}.`;
  if (same) return `${named} ${one ? 'is' : 'are'} not replaced: ${from} ${one ? 'holds' : 'hold'} the same bytes as ${tracknames(numbers)} of ${image}.`;
  return `${named} ${one ? 'is' : 'are'} now ${from}. Save the patched image to keep it: ${image} itself is not changed.`;
}

// What "Replace track NN" takes from a chosen file, as read: {name, size,
// bytes} for a file (its first 143,360 bytes, null where they couldn't be
// read), {name, entries} for a zip of tracks ({path, data, size} each),
// {name, refused} for a zip that can't be read. A file of 4,096 bytes is a
// track; a bigger one, an image, of which track n is taken as the page
// cuts it, where the image reaches it; a zip gives its one track file for
// track n, in whatever folder. {bytes, from}, the track and where it came
// from, or {refused}, why nothing is taken.
export function trackfrom(n, read) {
  const { name } = read;
  const left = `track ${two(n)} is left as it was`;
  if (read.refused !== undefined) return { refused: `${read.refused} ${capital(left)}.` };
  if (read.entries !== undefined) {
    const mine = read.entries.filter(({ path }) => {
      const match = istrackpath(path) && path.split('/').pop().match(partname);
      return match && Number(match[2]) === n;
    });
    if (mine.length === 0) return { refused: `${name} holds no track file for track ${two(n)} (a name ending in ${two(n)}.p6): ${left}.` };
    if (mine.length > 1) return { refused: `${name} holds ${mine.length} track files for track ${two(n)}, ${inwords(mine.map(({ path }) => path))}, so which one is meant can't be told: ${left}.` };
    const [{ path, data, size }] = mine;
    if (size !== tracksize) return { refused: `${path} in ${name} is ${counted(size, 'byte')} long, not 4,096 as a track is: ${left}.` };
    if (data.length !== tracksize) return { refused: `${path} in ${name} could not be read: choose it again. ${capital(left)}.` };
    return { bytes: data.slice(), from: `${path} from ${name}` };
  }
  const { size, bytes } = read;
  if (bytes === null || bytes.length !== Math.min(size, imagebytes)) return { refused: `${name} could not be read: choose it again. ${capital(left)}.` };
  if (size === tracksize) return { bytes: bytes.slice(), from: name };
  if (size < tracksize)
    return { refused: `${name} is ${counted(size, 'byte')} long, not 4,096 as a track is: ${left}. Choose a track file of 4,096 bytes, an image, or a zip of tracks.` };
  if (n * tracksize >= size) return { refused: `${name} is ${counted(size, 'byte')} long and ends before track ${two(n)}: ${left}.` };
  return { bytes: trackbytes(bytes, n), from: trackof(n, name) };
}
