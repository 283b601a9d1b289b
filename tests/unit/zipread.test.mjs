// The zip reading, on zips that other readers take or refuse: every valid
// zip read whole, with the bytes unzip gives; every damaged one refused,
// naming the entry to blame; never bytes invented or lost.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { entriesof, readentry } from '../../web/zipread.js';
import { bent, centralsig, image, imagebytes, join, localsig, records, streamedzip, withzip64, zipSync } from './fixtures.mjs';

const full = image(imagebytes, 7, true);
const plainzip = (level = 0, data = full) => zipSync({ 'GAME.DSK': data }, { level });

// The offset of the first local and central header of zip.
const local = (zip) => records(zip, localsig)[0];
const central = (zip) => records(zip, centralsig).at(-1);
// Sets bit 0 (encrypted) of the flags in both headers.
const locked = (view, bytes) => {
  for (const at of [local(bytes) + 6, central(bytes) + 8]) view.setUint16(at, view.getUint16(at, true) | 1, true);
};
// The sizes a header gives: 4,096 bytes uncompressed, in both.
const saysatrack = (view, bytes) => {
  view.setUint32(local(bytes) + 22, 4096, true);
  view.setUint32(central(bytes) + 24, 4096, true);
};
// A byte of the entry's data changed.
const flipped = (offset) => (view, bytes) => {
  const at = local(bytes) + 30 + view.getUint16(local(bytes) + 26, true) + offset;
  bytes[at] ^= 0x55;
};

async function readall(zip, limit = Infinity) {
  const entries = await entriesof(new Blob([zip]));
  const read = [];
  for (const e of entries) if (!e.folder) read.push({ path: e.path, size: e.size, ...(await readentry(e, limit)) });
  return read;
}

test('valid zips are read whole, whatever the image holds', async (t) => {
  const cases = [
    ['stored', plainzip(0)],
    ['deflated', plainzip(6)],
    ['stored, sizes in a data descriptor', streamedzip([['GAME.DSK', full]])],
    ['deflated, sizes in a data descriptor', streamedzip([['GAME.DSK', full]], true)],
    ['stored behind 1,000 bytes of something else', new Uint8Array([...new Uint8Array(1000).fill(0x50), ...plainzip(0)])],
  ];
  for (const [what, zip] of cases)
    await t.test(what, async () => {
      const [entry, ...rest] = await readall(zip);
      assert.equal(rest.length, 0);
      assert.equal(entry.path, 'GAME.DSK');
      assert.equal(entry.size, imagebytes);
      assert.ok(entry.checked);
      assert.deepEqual(entry.bytes, full);
    });
});

// zip.js looks for a zip64 end record only where the end record needs one:
// one that is there all the same must cost no entry.
// The first entry's record in the directory is 76 bytes long, as long as
// the zip64 records: where zip.js takes the directory to start 76 bytes
// late, it finds a record there, and reads on from the second entry.
test('a zip64 end record where none is needed costs no entry, and one that disagrees is refused', async (t) => {
  const first = `disks/${'A'.repeat(20)}.DSK`;
  const files = { [first]: image(imagebytes, 3), 'B/': new Uint8Array(0), 'C.DSK': image(5000, 4) };
  const zip = zipSync(files, { level: 0 });
  assert.equal(records(zip, centralsig)[1] - records(zip, centralsig)[0], 76);
  const note = new TextEncoder().encode('a comment');
  // The end record leaves its counts to the zip64 one.
  const counted = (bytes) => {
    const end = new DataView(bytes.buffer, bytes.length - 22 - note.length);
    end.setUint16(8, 0xffff, true);
    end.setUint16(10, 0xffff, true);
    return bytes;
  };
  for (const [what, bytes] of [
    ['as bsdtar writes it', withzip64(zip)],
    ['with a comment after the end record', withzip64(zip, note)],
    ['where the end record needs it', counted(withzip64(zip, note))],
    ['with a comment that holds an end record\'s signature', withzip64(zip, new Uint8Array([0x50, 0x4b, 5, 6, ...note]))],
  ])
    await t.test(what, async () => {
      const entries = await entriesof(new Blob([bytes]));
      assert.deepEqual(
        entries.map((e) => e.path),
        Object.keys(files),
      );
      for (const e of entries) if (!e.folder) assert.deepEqual((await readentry(e)).bytes, files[e.path]);
    });
  for (const [what, edit] of [
    ['counting another number of entries', (view) => view.setBigUint64(32, 4n, true)],
    ['placing the directory elsewhere', (view) => view.setBigUint64(48, 1n, true)],
    ['of another size', (view) => view.setBigUint64(4, 56n, true)],
    ['counting another number of entries on this disk', (view) => view.setBigUint64(24, 4n, true)],
    ['of another directory size', (view) => view.setBigUint64(40, 1n, true)],
    ['on another disk', (view) => view.setUint32(16, 1, true)],
    ['on another disk for the directory', (view) => view.setUint32(20, 1, true)],
    ['of another signature', (view) => view.setUint32(0, 0x06064b51, true)],
  ])
    await t.test(`refused: a zip64 end record ${what}`, async () => {
      await assert.rejects(entriesof(new Blob([withzip64(zip, undefined, edit)])), { reason: 'damaged' });
    });
  await t.test('an empty zip, its end record alone', async () => {
    assert.deepEqual(await entriesof(new Blob([zipSync({})])), []);
  });
  await t.test('refused: bytes between the directory and the zip64 end record', async () => {
    const bytes = withzip64(zip);
    const record = bytes.length - 22 - 76;
    const gapped = join([bytes.subarray(0, record), new Uint8Array(5), bytes.subarray(record)]);
    const locator = new DataView(gapped.buffer, gapped.length - 22 - 20);
    locator.setBigUint64(8, BigInt(record + 5), true);
    await assert.rejects(entriesof(new Blob([gapped])), { reason: 'damaged' });
  });
});

test('a name the central directory gives is read from its offset, whatever the local header names', async () => {
  const zip = bent(plainzip(0), (view, bytes) => {
    bytes[local(bytes) + 30] = 'X'.charCodeAt(0);
  });
  const [entry] = await readall(zip);
  assert.equal(entry.path, 'GAME.DSK');
  assert.deepEqual(entry.bytes, full);
});

test('zips that cannot be read as they say are refused, naming the entry', async (t) => {
  const cases = [
    ['encrypted', bent(plainzip(0), locked), 'locked', 'GAME.DSK'],
    ['a stored byte changed', bent(plainzip(0), flipped(100)), 'checksum', 'GAME.DSK'],
    ['a deflated byte changed', bent(plainzip(6), flipped(50)), null, 'GAME.DSK'],
    ['a track by its headers, 143,360 bytes inflated', bent(plainzip(6), saysatrack), 'length', 'GAME.DSK'],
    ['cut short', plainzip(0).subarray(0, 100000), 'damaged', undefined],
    ['a name twice', zipSync({ 'A.DSK': full, 'B.DSK': full }), 'twice', 'A.DSK'],
    ['not a zip', full, 'damaged', undefined],
  ];
  // Both names the same length, so that the second can be renamed in place.
  cases[5][1] = bent(cases[5][1], (view, bytes) => {
    for (const at of [records(bytes, localsig)[1] + 30, records(bytes, centralsig).at(-1) + 46]) bytes[at] = 'A'.charCodeAt(0);
  });
  for (const [what, zip, reason, path] of cases)
    await t.test(what, async () => {
      await assert.rejects(readall(zip), (error) => {
        // A changed byte of deflated data may break the stream itself, or
        // only the checksum: either way, refused.
        if (reason === null) assert.ok(['checksum', 'damaged', 'length'].includes(error.reason), error.reason);
        else assert.equal(error.reason, reason);
        assert.equal(error.path, path);
        return true;
      });
    });
});

test('a huge entry is read only as far as asked, then one byte more', async () => {
  const big = new Uint8Array(64 * imagebytes + 1);
  big.set(full);
  const zip = zipSync({ 'BIG.DSK': big }, { level: 6 });
  const [entry] = await entriesof(new Blob([zip]));
  const read = await readentry(entry, imagebytes, 0);
  assert.equal(read.checked, false);
  assert.deepEqual(read.bytes, full);
  // Up to checkupto bytes, read to the end, and the checksum checked.
  const whole = await readentry(entry, imagebytes, big.length);
  assert.equal(whole.checked, true);
  assert.deepEqual(whole.bytes, full);
});

test('a directory of more entries than the bound is refused before any is read', async () => {
  const many = {};
  for (let i = 0; i < 600; ++i) many[`T${i}.p6`] = new Uint8Array(0);
  await assert.rejects(entriesof(new Blob([zipSync(many)]), 500), (error) => {
    assert.equal(error.reason, 'toomany');
    assert.equal(error.count, 600);
    assert.equal(error.bound, 500);
    return true;
  });
  assert.equal((await entriesof(new Blob([zipSync(many)]), 600)).length, 600);
});
