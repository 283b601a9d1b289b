// Joining track files back into images, as cat does, and the zips the cut
// makes: what one gives, the other takes back, byte for byte.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { joined } from '../../web/join.js';
import { batchzip, trackzip } from '../../web/zips.js';
import { file, image, imagebytes, trackcount, tracksize, unzipSync, zipSync } from './fixtures.mjs';

const two = (n) => String(n).padStart(2, '0');
const tracksof = (bytes, prefix) => Array.from({ length: trackcount }, (_, n) => [`${prefix}${two(n)}.p6`, bytes.slice(n * tracksize, (n + 1) * tracksize)]);

test('35 loose track files join into the image, named from their prefix', async () => {
  const full = image(imagebytes, 5);
  const result = await joined(tracksof(full, 'GAME').map(([name, data]) => file(data, name)));
  assert.equal(result.name, 'GAME.dsk');
  assert.equal(result.done, '35 tracks joined into GAME.dsk, 143,360 bytes.');
  assert.deepEqual(result.bytes, full);
});

test("the cut's zips join back, byte for byte, names cut to fit said", async () => {
  const a = image(imagebytes, 1);
  const b = image(imagebytes, 2);
  const one = trackzip('GAME', tracksof(a, 'GAME'));
  assert.equal(one.name, 'GAME-tracks.zip');
  assert.deepEqual((await joined([file(one.bytes, one.name)])).bytes, a);
  const long = `${'x'.repeat(120)}.dsk`;
  const batch = batchzip([
    { image: { name: 'A.DSK' }, tracks: tracksof(a, 'A') },
    { image: { name: long }, tracks: tracksof(b, 'x'.repeat(4)) },
  ]);
  const paths = Object.keys(unzipSync(batch.bytes));
  assert.ok(paths.every((p) => p.split('/').every((part) => new TextEncoder().encode(part).length <= 96)));
  assert.equal(batch.note, `Names cut short, to fit every computer: ${'x'.repeat(96)}.`);
  const back = await joined([file(batch.bytes, 'tracks.zip')]);
  assert.equal(back.name, 'images.zip');
  const images = unzipSync(back.bytes);
  assert.deepEqual(Object.keys(images), ['A.dsk', `${'x'.repeat(96)}.dsk`]);
  assert.deepEqual(images['A.dsk'], a);
  assert.deepEqual(images[`${'x'.repeat(96)}.dsk`], b);
  // Cut once, by the cut: the join has nothing more to cut.
  assert.equal(back.done, '2 images joined into images.zip, 143,360 bytes each.');
});

test('what is wrong in a join of several folders says which folder', async () => {
  const full = image(imagebytes, 5);
  const entries = Object.fromEntries([
    ...tracksof(full, 'A').map(([n, d]) => [`A/${n}`, d]),
    ...tracksof(full, 'B')
      .filter(([n]) => n !== 'B07.p6')
      .map(([n, d]) => [`B/${n}`, d]),
  ]);
  const result = await joined([file(zipSync(entries), 'tracks.zip')]);
  assert.deepEqual(result, { wrong: ['In B: Track 07 is missing: an image needs all 35, 00 to 34.'] });
  // One folder: the line as it is.
  const alone = await joined(tracksof(full, 'C').slice(1).map(([name, data]) => file(data, name)));
  assert.deepEqual(alone, { wrong: ['Track 00 is missing: an image needs all 35, 00 to 34.'] });
});

test("a join's refusals, each as the page says it", async () => {
  const full = image(imagebytes, 6);
  const files = tracksof(full, 'G').map(([name, data]) => file(data, name));
  const cases = [
    ['a track too many', [...files, file(new Uint8Array(tracksize), 'G35.p6')], ['G35.p6 is one track too many: an image has tracks 00 to 34.']],
    ['a track of the wrong size', [...files.slice(0, 34), file(new Uint8Array(5), 'G34.p6')], ['G34.p6 is 5 bytes long, not 4,096 as a track is.']],
    ['a track twice', [...files, files[3]], ['G03.p6 is there twice: choose each track once.']],
    ['nothing', [], ['Choose the 35 track files, or the zip this page made.']],
    ['a zip locked', [file(lockedzip(), 'L.zip')], ["T00.p6 in L.zip is locked with a password, which the page can't open: unpack it with the password first, then choose what it holds."]],
  ];
  for (const [what, chosen, wrong] of cases) assert.deepEqual(await joined(chosen), { wrong }, what);
});

function lockedzip() {
  const bytes = zipSync({ 'T00.p6': new Uint8Array(tracksize) }, { level: 0 });
  const view = new DataView(bytes.buffer);
  view.setUint16(6, view.getUint16(6, true) | 1, true);
  const central = bytes.length - 22 - 46 - 6;
  view.setUint16(central + 8, view.getUint16(central + 8, true) | 1, true);
  return bytes;
}
