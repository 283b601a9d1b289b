// Reading a chosen zip as unzip does: its entries' names and sizes from the
// central directory alone, through zip.js, reading the file a slice at a
// time; an entry's bytes inflated only as far as the page needs them, with
// its CRC-32 checked whenever it is read whole. No DOM: the page's modules
// and the tests in Node use it alike.
//
// A zip that can't be read as it says is refused, never guessed at: a
// damaged zip, an entry locked with a password, a name held twice, bytes
// whose checksum or length is not the one the directory gives.
import { BlobReader, Reader, ZipReader, configure } from '@zip.js/zip.js/lib/zip-core-custom.js';

// In the page, with no workers (its policy allows none), inflating with
// the browser's own DecompressionStream, fed this much at a time: a huge
// entry of little data (a gigabyte of zeros deflates to a megabyte) is
// then stopped a few megabytes in, not hundreds.
const inflatechunk = 16 * 1024;
configure({ useWebWorkers: false, useCompressionStream: true, chunkSize: inflatechunk });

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
// What zip.js notes of an end record that disagrees with the zip64 one.
const mismatched = 'mismatched zip64 end of central directory record';
// The sizes of the end record without its comment, and of an entry's
// record in the central directory without its name, extra field and
// comment.
const endrecord = 22;
const centralrecord = 46;
const unsized = 0xffffffff;

// The size of a zip64 end record's locator; each field the zip64 end record
// shares with the end record, by its offset in each (disks, counts, the
// directory's size and offset).
const zip64locator = 20;
const zip64fields = [
  [16, 4],
  [20, 6],
  [24, 8],
  [32, 10],
  [40, 12],
  [48, 16],
];
const endsignature = 0x06054b50;
const zip64signature = 0x06064b50;
const locatorsignature = 0x07064b50;

// What zip.js reads of blob with removed of its bytes, from cut on, left
// out. (A Blob made of two slices would do, but Node 18 slices one wrong.)
class Spliced extends Reader {
  constructor(blob, cut, removed) {
    super();
    Object.assign(this, { blob, cut, removed, size: blob.size - removed });
  }

  async readUint8Array(at, length) {
    const { blob, cut, removed } = this;
    const end = at + length;
    const split = Math.min(Math.max(at, cut), end);
    return new Uint8Array(await new Blob([await blob.slice(at, split).arrayBuffer(), await blob.slice(split + removed, end + removed).arrayBuffer()]).arrayBuffer());
  }
}

// The zip as zip.js can read it. zip.js looks for a zip64 end record only
// where the end record leaves a count or an offset to it (0xFFFF,
// 0xFFFFFFFF); where a zip has one all the same, as some bsdtar builds
// write, it takes the directory to end at the end record, 76 bytes late,
// and may lose the directory's first entry. Such a zip is read without its
// zip64 records where they say just what the end record says: nothing
// before them moves, so every entry stays where the directory puts it.
// Where they say otherwise, the zip is refused as damaged, as neither can
// be taken for the other.
async function readable(blob) {
  const tail = new DataView(await blob.slice(-endrecord - 0xffff).arrayBuffer());
  const start = blob.size - tail.byteLength;
  const u16 = (at) => tail.getUint16(at, true);
  const u32 = (at) => tail.getUint32(at, true);
  const u64 = (at) => Number(tail.getBigUint64(at, true));
  // The end record that ends the file, comment and all.
  let end = -1;
  for (let at = tail.byteLength - endrecord; at >= 0 && end < 0; at -= 1) if (u32(at) === endsignature && at + endrecord + u16(at + 20) === tail.byteLength) end = at;
  const locator = end - zip64locator;
  if (locator < 0 || u32(locator) !== locatorsignature) return new BlobReader(blob);
  // A field of the end record: two bytes up to the counts, then four.
  const plain = (at) => (at < 12 ? u16 : u32)(end + at);
  if (zip64fields.some(([, at]) => plain(at) === (at < 12 ? 0xffff : unsized))) return new BlobReader(blob);
  const record = u64(locator + 8) - start;
  const agrees = u32(record) === zip64signature && record + 12 + u64(record + 4) === locator && zip64fields.every(([at, same]) => (at < 24 ? u32 : u64)(record + at) === plain(same)) && plain(16) + plain(12) === start + record;
  if (!agrees) throw new ZipRefusal('damaged');
  return new Spliced(blob, start + record, end - record);
}

// The central directory's size as the end record gives it (the record
// ends the file, as zip.js is told to have it), or null where it leaves
// that to the zip64 record, whose agreement zip.js checks.
async function declaredsize(blob, comment) {
  const at = blob.size - endrecord - comment.length;
  if (at < 0) return null;
  const size = new DataView(await blob.slice(at, at + endrecord).arrayBuffer()).getUint32(12, true);
  return size === unsized ? null : size;
}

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
  // The central directory is the zip, as unzip reads it: a local header
  // that disagrees with it does not count. Bytes after the end record are
  // not taken for a comment: they may be the end of an outer zip cut
  // short, whose inner zip's end record was found instead.
  let total = 0;
  const entries = [];
  const seen = new Set();
  try {
    const reader = new ZipReader(await readable(blob), { checkLocalDirectory: false, maxAppendedDataSize: 0 });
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
    // zip.js lists as many entries as the end record counts: a directory
    // longer than those records holds entries it would lose.
    const listed = entries.reduce((n, { entry }) => n + centralrecord + entry.rawFilename.length + entry.rawExtraField.length + entry.rawComment.length, 0);
    const declared = await declaredsize(blob, reader.comment);
    if (reader.warnings.some((warning) => warning.reason === mismatched) || (declared !== null && listed !== declared)) throw new ZipRefusal('damaged');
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
