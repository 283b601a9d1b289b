// What the page says, in plain words made from what it knows: which file it
// read, which names it gave the cutter, which step failed; never from the
// cutter's own line, which the page shows beside them as it is. Also what
// the tool would make of an image of a given size, and what a file looks
// like when it doesn't look like an image. No DOM.
import { count, counted, imagebytes, isblank, listed, trackcount, tracksize, two } from './tracks.js';

// Bigger than an image by at most this much looks like an image behind a
// header; far bigger than that, like something else altogether.
const headermax = 1024;
const farbigger = 16 * imagebytes;

const hexcode = (code) => `U+${code.toString(16).toUpperCase().padStart(4, '0')}`;

// A character a person can see named: "a tab", or the character quoted.
export function charname(c) {
  const code = c.codePointAt(0);
  if (c === ' ') return 'a space';
  if (c === '.') return 'a dot';
  if (c === '\t') return 'a tab';
  if (code < 0x20 || code === 0x7f) return `an invisible control character (${hexcode(code)})`;
  if (/\p{Cf}/u.test(c)) return `an invisible formatting character (${hexcode(code)})`;
  return `"${c}"`;
}

// Every refusal and note, as the page says it.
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
  locked: (zip, path) => `${path} in ${zip} is locked with a password, which the page can't open: unpack it with the password first, then choose what it holds.`,
  checksum: (zip, path) => `${path} in ${zip} is damaged: its bytes don't match the checksum the zip keeps for them. Make the zip again, or take the file from another copy.`,
  length: (zip, path) => `${path} in ${zip} is damaged: it holds another number of bytes than the zip says. Make the zip again, or take the file from another copy.`,
  method: (zip, path) => `${path} in ${zip} is packed in a way the page can't unpack: unpack it first, then choose what it holds.`,
  twiceinzip: (zip, path) => `${zip} holds ${path} twice, so which one is meant can't be told: make the zip again with each file once.`,
  toomany: (what, n, bound) => `${what} ${counted(n, 'file')}, more than the ${count.format(bound)} the page can hold at once: choose fewer, or unpack the zip and choose them in parts.`,
  emptyzip: (name) => `${name} is a zip with no disk image in it.`,
  inner: (name) => `${name} is a zip inside the zip, and was left out: unpack it first, then choose what it holds.`,
  leftout: (zip, list) => `Left out of ${zip}, as not disk images: ${listed(list)}.`,
  namescut: (list) => `Names cut short, to fit every computer: ${listed(list)}.`,
  unchecked: () => "Only the image's first 143,360 bytes were read: its size is the zip's word, and the rest is not checked.",
  dropwhere: () => 'Drop the file on Disk image, Compare with or a track.',
  wentwrong: (name) => `Something went wrong inside the page with ${name}, and nothing was saved: reload the page and try again.`,
  nottrack: (list) => `Left out, as not track files: ${listed(list)}.`,
  notracks: () => 'Choose the 35 track files, or the zip this page made.',
  joinunreadable: (name) => `The browser could not read ${name}: choose it again.`,
  onetoomany: (name) => `${name} is one track too many: an image has tracks 00 to 34.`,
  tracksize: (name, size) => `${name} is ${counted(size, 'byte')} long, not 4,096 as a track is.`,
  twice: (name) => `${name} is there twice: choose each track once.`,
  prefixes: (list) => `The track files have ${list.length} prefixes, ${listed(list.map((p) => `"${p}"`))}: join the tracks of one image at a time.`,
  missing: (list) => `${list.length === 1 ? 'Track' : 'Tracks'} ${listed(list)} ${list.length === 1 ? 'is' : 'are'} missing: an image needs all 35, 00 to 34.`,
  infolder: (folder, line) => `In ${folder}: ${line}`,
  joinwentwrong: () => 'Something went wrong inside the page, and nothing was saved: reload it and try again.',
};

// Why a zip was refused, from the module that read it, or null when the
// error is not one of its refusals.
export function zipwords(zip, refusal) {
  switch (refusal?.reason) {
    case 'damaged':
      return plain.notunpacked(zip);
    case 'twice':
      return plain.twiceinzip(zip, refusal.path);
    case 'locked':
    case 'checksum':
    case 'length':
    case 'method':
      return plain[refusal.reason](zip, refusal.path);
    case 'toomany':
      return plain.toomany(`${zip} holds`, refusal.count, refusal.bound);
    default:
      return null;
  }
}

// What the tool would make of an image of size bytes, in plain words.
export function verdict(size, bytes) {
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
export function warning(size, head) {
  if (head[0] === 0x1f && head[1] === 0x8b) return 'This looks like a gzip file, not a disk image: unpack it first.';
  if (size > imagebytes && size <= imagebytes + headermax)
    return `This looks like an image with a ${count.format(size - imagebytes)}-byte header in front: every track would come out shifted by ${counted(size - imagebytes, 'byte')}.`;
  if (size > farbigger) return 'This is far bigger than a floppy image: it may be another kind of file.';
  if (size > 0 && size < imagebytes / 2) return 'This is much smaller than a floppy image: it may be another kind of file.';
  return '';
}

