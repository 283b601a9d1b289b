// The images of what a person chose, and the words for what can't be used:
// loose files as the tool reads them, zips as unzip does, every refusal in
// the sentence the page shows.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { File } from 'node:buffer';
import { imagesof, maxfiles } from '../../web/images.js';
import { verdict } from '../../web/words.js';
import { bent, centralsig, chosen, image, imagebytes, localsig, records, streamedzip, zipSync } from './fixtures.mjs';

const full = image(imagebytes, 3, true);
const one = async (bytes, name) => imagesof([chosen(bytes, name)]);

test('a zip holding an image with zip signatures inside, its sizes after its data: the whole image', async () => {
  for (const deflate of [false, true]) {
    const { images, notes } = await one(streamedzip([['GAME.DSK', full]], deflate), 'GAME.zip');
    assert.equal(images.length, 1);
    const [got] = images;
    assert.deepEqual([got.name, got.from, got.size, got.checked], ['GAME.DSK', 'GAME.zip', imagebytes, true]);
    assert.deepEqual(got.bytes, full);
    assert.equal(verdict(got.size, got.bytes), '143,360 bytes: a full image.');
    assert.deepEqual(notes, []);
  }
});

test("a zip's refusals, as the page says them", async (t) => {
  const zip = zipSync({ 'GAME.DSK': full }, { level: 0 });
  const local = records(zip, localsig)[0];
  const central = records(zip, centralsig).at(-1);
  const cases = [
    [
      'locked',
      bent(zip, (view) => {
        view.setUint16(local + 6, 1, true);
        view.setUint16(central + 8, 1, true);
      }),
      'GAME.DSK in GAME.zip is locked with a password, which the page can\'t open: unpack it with the password first, then choose what it holds.',
    ],
    [
      'bad checksum',
      bent(zip, (view, bytes) => {
        bytes[local + 30 + 8 + 1234] ^= 1;
      }),
      "GAME.DSK in GAME.zip is damaged: its bytes don't match the checksum the zip keeps for them. Make the zip again, or take the file from another copy.",
    ],
    [
      'a length the directory gets wrong',
      bent(zipSync({ 'GAME.DSK': full }, { level: 6 }), (view, bytes) => {
        view.setUint32(records(bytes, localsig)[0] + 22, 4096, true);
        view.setUint32(records(bytes, centralsig).at(-1) + 24, 4096, true);
      }),
      'GAME.DSK in GAME.zip is damaged: it holds another number of bytes than the zip says. Make the zip again, or take the file from another copy.',
    ],
    [
      'a name twice',
      bent(zipSync({ 'A.DSK': full, 'B.DSK': full }, { level: 0 }), (view, bytes) => {
        for (const at of [records(bytes, localsig)[1] + 30, records(bytes, centralsig).at(-1) + 46]) bytes[at] = 0x41;
      }),
      'GAME.zip holds A.DSK twice, so which one is meant can\'t be told: make the zip again with each file once.',
    ],
    ['cut short', zip.subarray(0, 5000), "GAME.zip looks like a zip, but it can't be unpacked: it may be damaged or cut short. Make the zip again, or unpack it first."],
  ];
  for (const [what, bytes, sentence] of cases)
    await t.test(what, async () => {
      const { images } = await one(bytes, 'GAME.zip');
      assert.deepEqual(images, [{ name: 'GAME.zip', size: bytes.length, broken: sentence }]);
    });
});

test('more files than the page holds are refused before any is read, naming both counts', async () => {
  const files = Array.from({ length: maxfiles + 1 }, (_, i) => chosen(new Uint8Array(1), `I${i}.DSK`));
  assert.deepEqual(await imagesof(files), {
    images: [],
    notes: [],
    refused: 'You chose 251 files, more than the 250 the page can hold at once: choose fewer, or unpack the zip and choose them in parts.',
  });
  // Across zips, by the images they hold.
  const half = {};
  for (let i = 0; i < 150; ++i) half[`I${i}.DSK`] = new Uint8Array(1);
  const zip = zipSync(half);
  const both = await imagesof([chosen(zip, 'A.zip'), chosen(zip, 'B.zip')]);
  assert.equal(both.refused, 'The files chosen hold 300 files, more than the 250 the page can hold at once: choose fewer, or unpack the zip and choose them in parts.');
});

test('a zip of 65,535 entries is refused within a second', async () => {
  const entries = {};
  for (let i = 0; i < 65535; ++i) entries[`${i}`] = new Uint8Array(0);
  const zip = zipSync(entries);
  const start = performance.now();
  const { images } = await one(zip, 'MANY.zip');
  const took = performance.now() - start;
  assert.deepEqual(images, [
    {
      name: 'MANY.zip',
      size: zip.length,
      broken: 'MANY.zip holds 65,535 files, more than the 250 the page can hold at once: choose fewer, or unpack the zip and choose them in parts.',
    },
  ]);
  assert.ok(took < 1000, `${took} ms`);
});

test('a file that changed since it was chosen is not read as it is now', async () => {
  // Noted as 143,360 bytes when chosen, the file now holds fewer.
  const now = { file: new File([full.subarray(0, 1000)], 'GAME.DSK'), size: imagebytes };
  const { images } = await imagesof([now]);
  assert.equal(images[0].bytes, null);
  // Read once, then written again with other bytes of the same length.
  const first = chosen(full, 'GAME.DSK');
  await imagesof([first]);
  first.file = new File([image(imagebytes, 4)], 'GAME.DSK');
  assert.equal((await imagesof([first])).images[0].bytes, null);
  // A zip rewritten to another length is not unpacked from its new bytes.
  const zip = zipSync({ 'GAME.DSK': full }, { level: 0 });
  const grown = { file: new File([zip, new Uint8Array(10)], 'GAME.zip'), size: zip.length };
  assert.equal((await imagesof([grown])).images[0].bytes, null);
});

test("a zip's extras and inner zips are left out, with a note", async () => {
  const zip = zipSync({
    'GAME.DSK': full,
    'README.txt': new Uint8Array(3),
    '__MACOSX/._GAME.DSK': new Uint8Array(3),
    'MORE.zip': zipSync({ 'X.DSK': full }),
  });
  const { images, notes } = await one(zip, 'SET.zip');
  assert.deepEqual(
    images.map((i) => i.name),
    ['GAME.DSK'],
  );
  assert.deepEqual(notes, ["Left out of SET.zip, as not disk images: README.txt, __MACOSX (the Mac's extra files).", 'MORE.zip is a zip inside the zip, and was left out: unpack it first, then choose what it holds.']);
});
