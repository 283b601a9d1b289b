// Tracks as the tool cuts them, and their dumps as hexdump -C shows them,
// with the bytes that differ marked as whole runs.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { hexdump, markedruns, trackbytes, tracklist, tracksize } from '../../web/tracks.js';

test('a track past the image end is 0xFF', () => {
  const short = new Uint8Array(tracksize + 10).fill(7);
  assert.deepEqual(trackbytes(short, 0), new Uint8Array(tracksize).fill(7));
  const second = trackbytes(short, 1);
  assert.deepEqual(second.subarray(0, 10), new Uint8Array(10).fill(7));
  assert.ok(second.subarray(10).every((b) => b === 0xff));
});

test('the dump folds repeated lines as hexdump -C does', () => {
  const bytes = new Uint8Array(64);
  bytes[0] = 0x41;
  assert.equal(
    hexdump(bytes),
    '00000000  41 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  |A...............|\n' +
      '00000010  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  |................|\n' +
      '*\n' +
      '00000040',
  );
});

test('a run of differing bytes is one mark, the gaps between them marked too', () => {
  const a = new Uint8Array(32);
  const b = a.slice();
  for (const at of [3, 4, 5, 7]) b[at] = 1;
  const marks = markedruns(b, a, new Set([3, 4, 5, 7]));
  const marked = marks.filter(([, mark]) => mark).map(([text, , at]) => [text, at]);
  // In the hex: 3–5 one run with its gaps; 7 alone. In the text: 3–5, 7.
  assert.deepEqual(marked, [
    ['01 01 01', [3, 4, 5]],
    ['01', [7]],
    ['...', [3, 4, 5]],
    ['.', [7]],
  ]);
  // The dump is the same text as unmarked.
  assert.equal(marks.map(([text]) => text).join(''), hexdump(b).replace('*\n', '00000010  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  |................|\n'));
});

test('a narrow dump: 8 bytes a line, the text column where hexdump would put it', () => {
  const bytes = new Uint8Array(20).map((_, i) => 0x41 + i);
  const runs = markedruns(bytes, bytes, new Set(), 8);
  assert.equal(
    runs.map(([text]) => text).join(''),
    '00000000  41 42 43 44 45 46 47 48  |ABCDEFGH|\n' + '00000008  49 4a 4b 4c 4d 4e 4f 50  |IJKLMNOP|\n' + '00000010  51 52 53 54              |QRST|\n' + '00000014',
  );
});

test('track numbers in a sentence', () => {
  assert.equal(tracklist([3]), '03');
  assert.equal(tracklist([3, 17]), '03 and 17');
  assert.equal(tracklist([3, 5, 17]), '03, 05 and 17');
});
