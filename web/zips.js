// The zips the page saves: one image's 35 tracks under the prefix's name,
// or several images' tracks, each in a folder named from its image, every
// name one that every unzip extracts. No DOM.
import { zipSync } from 'fflate';
import { distinct, foldername, prefixof, safename, stem } from './names.js';
import { plain } from './words.js';

// Entries made on Unix, regular files of mode 0644, so that every
// extractor reads the names as UTF-8 and gives the files that mode; level
// the DEFLATE level, 0 to store.
export const zipWithUnixModes = (level) => ({ os: 3, attrs: (0o100644 << 16) >>> 0, level });
// One image's tracks are deflated; several images' are stored as they
// are: deflating megabytes of tracks would take seconds, for little gain
// on most images.
const onelevel = 6;
const batchlevel = 0;

// The zip of one image's tracks ([name, bytes] pairs) cut with prefix:
// its name and bytes.
export function trackzip(prefix, tracks) {
  const cut = prefixof(prefix);
  const name = safename(cut === '' ? 'tracks.zip' : `${cut}-tracks.zip`);
  return { name, bytes: zipSync(Object.fromEntries(tracks), zipWithUnixModes(onelevel)) };
}

// The zip of several images' tracks, results ({image, tracks} each) in
// the order cut: tracks.zip, a folder a image, named from it, and the
// names cut short to fit, said.
export function batchzip(results) {
  const folders = results.map((r) => foldername(stem(r.image.name)));
  const named = distinct(folders.map((f) => f.name || 'image'));
  const entries = {};
  results.forEach((r, i) => {
    for (const [name, data] of r.tracks) entries[`${named[i]}/${name}`] = data;
  });
  const cut = named.filter((_, i) => folders[i].cut);
  return {
    name: 'tracks.zip',
    bytes: zipSync(entries, zipWithUnixModes(batchlevel)),
    note: cut.length > 0 ? plain.namescut(cut) : '',
  };
}
