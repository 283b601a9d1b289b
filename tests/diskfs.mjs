// A small file system for the tests alone, laid out in an image's 35 tracks
// of 16 sectors of 256 bytes, so that a mended image can be read back as a
// person's program would: a catalog in track 00 names each file, the
// sector it starts at, its length and its checksum; the files follow one
// another, sector after sector, across many tracks. read() gives each
// file's bytes, or says which file (or the catalog) is damaged.
import { createHash } from 'node:crypto';

const sectorsize = 256;
const tracksize = 4096;
const imagebytes = 35 * tracksize;
const catalogentry = 24;
const namebytes = 12;
const magic = [0x54, 0x43, 0x46, 0x53]; // "TCFS"
// The files start past the catalog's track.
const firstsector = tracksize / sectorsize;

// A file's checksum: the first four bytes of its SHA-256.
const checksum = (bytes) => createHash('sha256').update(bytes).digest().readUInt32LE(0);

function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    return state >>> 16;
  };
}

// An image holding count files of seeded sizes (a few bytes to several
// tracks), and the files, by name.
export function makedisk(seed, count = 20) {
  const next = random(seed);
  const image = new Uint8Array(imagebytes).fill(0xe5);
  const view = new DataView(image.buffer);
  image.set(magic, 0);
  view.setUint16(4, count, true);
  const files = new Map();
  let sector = firstsector;
  for (let i = 0; i < count; ++i) {
    const room = (imagebytes / sectorsize - sector) * sectorsize;
    const size = Math.min(room, 1 + ((next() * 7) % 13000));
    const bytes = Uint8Array.from({ length: size }, () => next() & 0xff);
    const name = `FILE${i}.BIN`;
    const at = 8 + i * catalogentry;
    image.set(new TextEncoder().encode(name.padEnd(namebytes, ' ')), at);
    view.setUint16(at + namebytes, sector, true);
    view.setUint32(at + namebytes + 2, size, true);
    view.setUint32(at + namebytes + 6, checksum(bytes), true);
    image.set(bytes, sector * sectorsize);
    files.set(name, bytes);
    sector += Math.ceil(size / sectorsize);
  }
  return { image, files };
}

// The files of image, by name, each checked against its CRC-32; or
// {damaged}, the catalog or the names of the files that don't read back.
export function read(image) {
  if (image.length < tracksize || !magic.every((b, i) => image[i] === b)) return { damaged: ['the catalog'] };
  const view = new DataView(image.buffer, image.byteOffset, image.byteLength);
  const files = new Map();
  const damaged = [];
  for (let i = 0; i < view.getUint16(4, true); ++i) {
    const at = 8 + i * catalogentry;
    const name = new TextDecoder().decode(image.subarray(at, at + namebytes)).trimEnd();
    const start = view.getUint16(at + namebytes, true) * sectorsize;
    const size = view.getUint32(at + namebytes + 2, true);
    const bytes = image.subarray(start, start + size);
    if (bytes.length !== size || checksum(bytes) !== view.getUint32(at + namebytes + 6, true)) damaged.push(name);
    else files.set(name, bytes);
  }
  return damaged.length > 0 ? { damaged } : { files };
}
