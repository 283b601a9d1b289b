// Reading a chosen zip as unzip does: its entries' names and sizes from the
// central directory alone, through zip.js, reading the file a slice at a
// time; an entry's bytes inflated only as far as the page needs them, with
// its CRC-32 checked whenever it is read whole. No DOM: the page's modules
// and the tests in Node use it alike.
//
// A zip that can't be read as it says is refused, never guessed at: a
// damaged zip, an entry locked with a password, a name held twice, bytes
// whose checksum or length is not the one the directory gives.
import { BlobReader, ZipReader, configure } from '@zip.js/zip.js/lib/zip-core-custom.js';

// In the page, with no workers (its policy allows none), inflating with
// the browser's own DecompressionStream.
configure({ useWebWorkers: false, useCompressionStream: true });

// Why a zip or one of its entries can't be used: reason is one of
// damaged, locked, twice, checksum, length, method and toomany; path the
// entry's, where one is to blame; count the entries, for toomany.
export class ZipRefusal extends Error {
  constructor(reason, { path, count, bound } = {}) {
    super(`${reason}${path === undefined ? '' : `: ${path}`}`);
    this.reason = reason;
    this.path = path;
    this.count = count;
    this.bound = bound;
  }
}

// The compression methods the page reads: stored and deflated, as every
// zip tool writes them.
const stored = 0;
const deflated = 8;

// A stream that keeps the first keep bytes written to it and stops the
// read once more than stopat have come, so that a huge entry is never
// inflated whole.
function keeper(keep, stopat, controller) {
  const parts = [];
  let have = 0;
  let seen = 0;
  const stream = new WritableStream({
    write(chunk) {
      const wanted = Math.min(chunk.length, keep - have);
      if (wanted > 0) parts.push(chunk.slice(0, wanted));
      have += Math.max(wanted, 0);
      seen += chunk.length;
      if (seen > stopat) controller.abort(new Error('read far enough'));
    },
  });
  const bytes = () => {
    const data = new Uint8Array(have);
    let at = 0;
    for (const part of parts) {
      data.set(part, at);
      at += part.length;
    }
    return data;
  };
  return { stream, bytes, stopped: () => controller.signal.aborted };
}

// What zip.js's errors mean for the page.
function refusalof(error, path) {
  const message = String(error?.message ?? error);
  if (/crc|signature/i.test(message)) return new ZipRefusal('checksum', { path });
  if (/uncompressed size/i.test(message)) return new ZipRefusal('length', { path });
  if (/encrypt|password/i.test(message)) return new ZipRefusal('locked', { path });
  if (/compression method/i.test(message)) return new ZipRefusal('method', { path });
  return new ZipRefusal('damaged', { path });
}

// The entries of the zip in blob, in the directory's order: each its path,
// whether it is a folder, and its size as the directory gives it. Refused,
// before any entry is read, when the zip holds more than bound entries, or
// can't be read, or holds a name twice.
export async function entriesof(blob, bound = Infinity) {
  const reader = new ZipReader(new BlobReader(blob), { checkLocalDirectory: false });
  let total = 0;
  const entries = [];
  const seen = new Set();
  try {
    for await (const entry of reader.getEntriesGenerator({
      onprogress: (index, count) => {
        total = count;
      },
    })) {
      if (total > bound) throw new ZipRefusal('toomany', { count: total, bound });
      const path = entry.filename;
      if (seen.has(path)) throw new ZipRefusal('twice', { path });
      seen.add(path);
      entries.push({ path, folder: entry.directory, size: entry.uncompressedSize, entry });
    }
  } catch (error) {
    if (error instanceof ZipRefusal) throw error;
    throw refusalof(error);
  }
  return entries;
}

// The first limit bytes of an entry (all of it when it is no longer). An
// entry of up to checkupto bytes is read to its end, however few of them
// are kept, so that its checksum and length are checked; a bigger one only
// as far as the page needs, then one byte more, to show that it goes on.
// Refused when it is locked, its bytes are damaged, or they are fewer or
// more than the directory says (zip.js checks each as it inflates).
// checked tells whether the checksum was checked.
export async function readentry({ path, size, entry }, limit = Infinity, checkupto = limit) {
  if (entry.compressionMethod !== stored && entry.compressionMethod !== deflated) throw new ZipRefusal('method', { path });
  const checked = size <= Math.max(limit, checkupto);
  const controller = new AbortController();
  const kept = keeper(Math.min(size, limit), checked ? size : limit, controller);
  try {
    await entry.getData(kept.stream, { signal: controller.signal, checkSignature: true });
  } catch (error) {
    if (!kept.stopped()) throw refusalof(error, path);
  }
  return { bytes: kept.bytes(), checked };
}
