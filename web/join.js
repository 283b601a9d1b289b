// Joining track files back into an image, as cat does: the chosen files
// (or the zips holding them) sorted into folders, each folder's 35 tracks
// checked and joined, and the name and bytes to save, or what is wrong, in
// plain words. Works on File and Blob alone, no DOM.
import { zipSync } from 'fflate';
import { isextra, istrackpath, iszip, extranames, readhead, unpack } from './images.js';
import { distinct, foldername, partname, safename } from './names.js';
import { zipWithUnixModes } from './zips.js';
import { imagebytes, trackcount, tracksize, two } from './tracks.js';
import { plain, zipwords } from './words.js';

const folderof = (path) => (path.includes('/') ? path.slice(0, path.lastIndexOf('/')) : '');

// The tracks of one folder ({name, data, size} each) joined into an image:
// its prefix and bytes, or what is wrong.
export function joinfolder(parts) {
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
    if (n >= trackcount) wrong.push(plain.onetoomany(name));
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

// Joins the chosen track files (Files, or the zips holding them) into an
// image, or the folders of the page's own batch zip into a zip of images:
// {name, bytes, done}, the name and bytes to save and what to say of them
// (with a note of what was left out), or {wrong}, what is wrong.
export async function joined(files) {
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
    const head = await readhead(file, file.size, tracksize);
    if (head === null) wrong.push(plain.joinunreadable(file.name));
    else if (iszip(head)) {
      try {
        const inside = await unpack(file, istrackpath, tracksize);
        for (const path of inside.all) if (isextra(path)) extras.push(path);
        for (const path of inside.all) if (!isextra(path) && !istrackpath(path)) extras.push(path);
        for (const { path, size, data } of inside.entries) take(path, size, data);
      } catch (error) {
        const words = zipwords(file.name, error);
        if (words === null) throw error;
        wrong.push(words);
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
    const name = safename(prefix === '' ? 'image.dsk' : `${prefix}.dsk`) || 'image.dsk';
    return { name, bytes: image, done: `35 tracks joined into ${name}, 143,360 bytes.${note}` };
  }
  const folders = results.map((r) => foldername(r.folder.split('/').pop()));
  const named = distinct(folders.map((f) => f.name || 'image'));
  const zip = {};
  results.forEach((r, i) => {
    zip[`${named[i]}.dsk`] = r.image;
  });
  const cut = named.filter((_, i) => folders[i].cut).map((n) => `${n}.dsk`);
  const cutnote = cut.length > 0 ? ` ${plain.namescut(cut)}` : '';
  return { name: 'images.zip', bytes: zipSync(zip, zipWithUnixModes(0)), done: `${results.length} images joined into images.zip, 143,360 bytes each.${note}${cutnote}` };
}
