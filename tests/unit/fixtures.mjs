// Fixtures for the page's unit tests: images whose bytes show where each
// came from, zips made by fflate and then bent at known offsets (a flag, a
// size, a byte of data, a name), and Files of them, as a browser gives.
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
// Node's File, not the global that Node 20 added: Debian 12's is 18.
import { File } from 'node:buffer';

const need = createRequire(fileURLToPath(new URL('../../web/package.json', import.meta.url)));
export const { Zip, ZipDeflate, ZipPassThrough, zipSync, unzipSync } = await import(need.resolve('fflate'));

export const tracksize = 4096;
export const trackcount = 35;
export const imagebytes = tracksize * trackcount;

// size bytes from seed, every byte value among them, and now and then the
// signatures of a zip's records, as a disk holding a zip file has them.
export function image(size, seed = 1, signatures = false) {
  const bytes = new Uint8Array(size);
  let state = seed;
  for (let i = 0; i < size; ++i) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    bytes[i] = state >>> 16;
  }
  if (signatures)
    for (const [at, sig] of [
      [5000, [0x50, 0x4b, 0x07, 0x08]],
      [9000, [0x50, 0x4b, 0x01, 0x02]],
      [13000, [0x50, 0x4b, 0x03, 0x04]],
      [17000, [0x50, 0x4b, 0x05, 0x06]],
    ])
      if (at + 4 <= size) bytes.set(sig, at);
  return bytes;
}

// A zip made as a stream: each entry stored (or deflated) with its sizes
// and CRC in a data descriptor after its data, as zip writers to a pipe do.
export function streamedzip(entries, deflate = false) {
  const parts = [];
  const zip = new Zip((error, chunk) => {
    if (error) throw error;
    parts.push(chunk);
  });
  for (const [name, data] of entries) {
    const entry = deflate ? new ZipDeflate(name) : new ZipPassThrough(name);
    zip.add(entry);
    entry.push(data, true);
  }
  zip.end();
  return join(parts);
}

export function join(parts) {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

// Offsets of every record with signature sig (a number as read
// little-endian) in bytes.
export function records(bytes, sig) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const at = [];
  for (let i = 0; i + 4 <= bytes.length; ++i) if (view.getUint32(i, true) === sig) at.push(i);
  return at;
}
export const localsig = 0x04034b50;
export const centralsig = 0x02014b50;

// A copy of zip with each edit(view, bytes) made to it.
export function bent(zip, ...edits) {
  const bytes = zip.slice();
  const view = new DataView(bytes.buffer);
  for (const edit of edits) edit(view, bytes);
  return bytes;
}

// zip with a zip64 end record and its locator before its end record,
// saying what the end record says (as some bsdtar builds write them even
// where nothing needs them), then each edit(view, at) made to the zip64
// record at at; and comment, if any, after the end record.
export function withzip64(zip, comment = new Uint8Array(0), ...edits) {
  const end = zip.length - 22;
  const plain = new DataView(zip.buffer, zip.byteOffset + end, 22);
  const added = new Uint8Array(56 + 20);
  const view = new DataView(added.buffer);
  view.setUint32(0, 0x06064b50, true);
  view.setBigUint64(4, 44n, true);
  view.setUint16(12, 45, true);
  view.setUint16(14, 45, true);
  view.setUint32(16, plain.getUint16(4, true), true);
  view.setUint32(20, plain.getUint16(6, true), true);
  view.setBigUint64(24, BigInt(plain.getUint16(8, true)), true);
  view.setBigUint64(32, BigInt(plain.getUint16(10, true)), true);
  view.setBigUint64(40, BigInt(plain.getUint32(12, true)), true);
  view.setBigUint64(48, BigInt(plain.getUint32(16, true)), true);
  view.setUint32(56, 0x07064b50, true);
  view.setBigUint64(56 + 8, BigInt(end), true);
  view.setUint32(56 + 16, 1, true);
  for (const edit of edits) edit(view, 0);
  const record = zip.slice(end);
  new DataView(record.buffer).setUint16(20, comment.length, true);
  return join([zip.subarray(0, end), added, record, comment]);
}

// A File of bytes named name, as a browser gives one.
export const file = (bytes, name = 'GAME.zip') => new File([bytes], name);
// The {file, size} a choice notes.
export const chosen = (bytes, name) => ({ file: file(bytes, name), size: bytes.length });
