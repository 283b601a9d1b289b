// The images in the files a person chose: each file's first 143,360 bytes,
// as the tool reads them, or the images inside a zip, read from its central
// directory; with notes of what a zip held beside them, and refusals in
// plain words. Works on File and Blob alone, no DOM, so that Node runs it
// too.
import { entriesof, readentry } from './zipread.js';
import { partname } from './names.js';
import { imagebytes, samebytes, tracksize } from './tracks.js';
import { plain, zipwords } from './words.js';

// The most files the page takes at once, chosen or in zips: each image
// takes its 143,360 bytes, the cutter's copy, its tracks, the zip of them
// and a run of the tool, about 1 MB in all until the browser collects
// them. Cutting 250 images grows Chromium's tab by about 230 MB; 500, by
// 400 MB.
export const maxfiles = 250;
// An entry of a zip up to this size is read to its end, so that its
// checksum is checked, though the page keeps only its first 143,360
// bytes; a bigger one is read only that far.
export const checkupto = 64 * imagebytes;

// A zip is known by its signature, whatever its name: a file's header, or
// the end of an empty zip.
export const iszip = (head) => head.length >= 4 && head[0] === 0x50 && head[1] === 0x4b && ((head[2] === 3 && head[3] === 4) || (head[2] === 5 && head[3] === 6));

// What a zip holds beside disk images: folders, the Mac's extra files,
// dot files, and text and pictures by their ending.
const extraending = /\.(txt|md|nfo|diz|doc|docx|odt|rtf|pdf|htm|html|url|ini|jpg|jpeg|png|gif|bmp)$/i;
const macextra = /(^|\/)__MACOSX\//;
export function isextra(path) {
  const base = path.split('/').pop();
  return path.endsWith('/') || macextra.test(path) || base.startsWith('.') || extraending.test(base);
}
// A track file's path: not one of a zip's extras, and named as a split file.
export const istrackpath = (path) => !isextra(path) && partname.test(path.split('/').pop());
// The Mac's extra files as one word in a list of what was left out.
export function extranames(paths) {
  const mac = paths.some((p) => macextra.test(p));
  const rest = paths.filter((p) => !p.endsWith('/') && !macextra.test(p));
  return [...rest, ...(mac ? ["__MACOSX (the Mac's extra files)"] : [])];
}

// The first bytes of a chosen file, at most limit; null when the browser
// can't read them or reads other than the size noted when it was chosen
// (a file gone, cut short or changed since).
export async function readhead(file, size, limit) {
  try {
    const bytes = new Uint8Array(await file.slice(0, limit).arrayBuffer());
    return bytes.length === Math.min(size, limit) ? bytes : null;
  } catch {
    return null;
  }
}

// The entries of the zip file whose paths wanted() picks, each its path,
// its size and its first limit bytes; all, every path the zip holds.
// Throws a ZipRefusal.
export async function unpack(file, wanted, limit) {
  const listed = await entriesof(file, maxfiles);
  const entries = [];
  for (const item of listed)
    if (!item.folder && wanted(item.path)) {
      const { bytes, checked } = await readentry(item, limit, checkupto);
      entries.push({ path: item.path, size: item.size, data: bytes, checked, item });
    }
  return { all: listed.map((item) => item.path), entries };
}

// The images of the chosen files ({file, size} each, size noted when it was
// chosen), each with the bytes the tool reads, or null where they could
// not be read; a zip gives its files, and notes of what it held beside
// them. More than maxfiles images in all is refused before they are read,
// with refused the sentence that says so.
export async function imagesof(files) {
  if (files.length > maxfiles) return { images: [], notes: [], refused: plain.toomany('You chose', files.length, maxfiles) };
  // All read at once: one after another, the waits add up.
  const read = await Promise.all(files.map(imagesoffile));
  const images = read.flatMap((r) => r.images);
  if (images.length > maxfiles) return { images: [], notes: [], refused: plain.toomany('The files chosen hold', images.length, maxfiles) };
  return { images, notes: read.flatMap((r) => r.notes) };
}

// The images of one chosen file. Its first bytes are kept from the first
// read, so that a file written again since (some browsers read the new
// bytes without a word) is refused too; a file the browser can't read
// when it is chosen is most likely a folder.
async function imagesoffile(chosenfile) {
  const { file, size } = chosenfile;
  const name = file.name;
  let first = await readhead(file, size, imagebytes);
  const firstread = chosenfile.seen === undefined;
  if (first !== null && !firstread && !samebytes(first, chosenfile.seen)) first = null;
  chosenfile.seen ??= first;
  if (first === null) return { images: [{ name, size, bytes: null, notafile: chosenfile.seen === null }], notes: [] };
  if (!iszip(first)) return { images: [{ name, size, bytes: first, whole: () => readwhole(file, size, first) }], notes: [] };
  // A zip is read a slice at a time: one of another size since it was
  // chosen can't be read as the zip it was.
  if (file.size !== size) return { images: [{ name, size, bytes: null }], notes: [] };
  let inside;
  try {
    inside = await unpack(file, (path) => !isextra(path), imagebytes);
  } catch (error) {
    const words = zipwords(name, error);
    if (words === null) throw error;
    return { images: [{ name, size, broken: words }], notes: [] };
  }
  const extras = extranames(inside.all.filter(isextra));
  const notes = extras.length > 0 ? [plain.leftout(name, extras)] : [];
  const images = [];
  for (const { path, size: length, data, checked, item } of inside.entries) {
    if (iszip(data)) notes.push(plain.inner(path));
    else images.push({ name: path.split('/').pop(), size: length, bytes: data, from: name, checked, whole: () => readwhole(item) });
  }
  if (images.length === 0) return { images: [{ name, size, broken: plain.emptyzip(name) }], notes };
  return { images, notes };
}

// The whole of an image, to save it patched: a chosen file's every byte,
// refused (null) unless they are the size noted and begin with the bytes
// first read; or a zip's entry (item) read to its end, its checksum
// checked.
async function readwhole(file, size, first) {
  try {
    if (size === undefined) return (await readentry(file)).bytes;
    const bytes = new Uint8Array(await file.arrayBuffer());
    return bytes.length === size && samebytes(bytes.subarray(0, first.length), first) ? bytes : null;
  } catch {
    return null;
  }
}

// What a file chosen for one track holds: a zip's track files (their
// paths, sizes and first 4,096 bytes), or the file's first 143,360 bytes
// (null where the browser can't read them); refused, in words, for a zip
// that can't be read.
export async function trackfile(file) {
  const name = file.name;
  const head = await readhead(file, file.size, imagebytes);
  if (head === null || !iszip(head)) return { name, size: file.size, bytes: head };
  try {
    return { name, entries: (await unpack(file, istrackpath, tracksize)).entries };
  } catch (error) {
    const words = zipwords(name, error);
    if (words === null) throw error;
    return { name, refused: words };
  }
}
