// Mending an image: the bytes and name a patched image is saved under and
// what the page says of it, a track's differences by sector, swapped
// tracks, the count of tracks that differ, a trailer told from a header,
// the words for a track replaced or put back, and what "Replace track NN"
// takes from a track file, an image or a zip of tracks.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { differwords, patchedimage, patchedname, replacedwords, sectorwords, swappairs, swaps, trackfrom, trackof, trailer } from '../../web/mend.js';
import { warning } from '../../web/words.js';
import { image, imagebytes, trackcount, tracksize } from './fixtures.mjs';

// Seeded numbers in [0, bound), the same every run.
function seeded(seed) {
  let state = seed >>> 0;
  return (bound) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return Math.floor((state / 2 ** 32) * bound);
  };
}
const filled = (size, value) => new Uint8Array(size).fill(value);
const track = (value) => filled(tracksize, value);
const tracksof = (bytes) =>
  Array.from({ length: trackcount }, (_, n) => {
    const t = filled(tracksize, 0xff);
    t.set(bytes.subarray(n * tracksize, (n + 1) * tracksize));
    return t;
  });
const joined = (tracks) => {
  const bytes = new Uint8Array(tracks.length * tracksize);
  tracks.forEach((t, n) => bytes.set(t, n * tracksize));
  return bytes;
};

// What a saved patched image holds, byte by byte: a replaced track's byte,
// else the file's, else blank; as long as the file or the end of the last
// replaced track, whichever is further.
function modelpatched(file, replaced) {
  const end = Math.max(file.length, ...[...replaced.keys()].map((n) => (n + 1) * tracksize));
  const out = new Uint8Array(end);
  for (let i = 0; i < end; ++i) {
    const n = Math.floor(i / tracksize);
    out[i] = replaced.has(n) ? replaced.get(n)[i % tracksize] : i < file.length ? file[i] : 0xff;
  }
  return out;
}

test('patchedimage: every byte of the file kept, the replaced tracks over theirs, and what was saved in words', () => {
  const cases = [
    [imagebytes, [3, 17], 'GAME.dsk', imagebytes, 'Saved GAME-patched.dsk: 143,360 bytes, GAME.dsk with tracks 03 and 17 replaced. GAME.dsk itself is not changed.'],
    [163840, [20], 'GAME.img', 163840, 'Saved GAME-patched.img: 163,840 bytes, GAME.img with track 20 replaced; the 20,480 bytes past its 35 tracks are kept. GAME.img itself is not changed.'],
    [imagebytes + 1, [0], 'one.dsk', imagebytes + 1, 'Saved one-patched.dsk: 143,361 bytes, one.dsk with track 00 replaced; the 1 byte past its 35 tracks is kept. one.dsk itself is not changed.'],
    [819200, [34], 'big.po', 819200, 'Saved big-patched.po: 819,200 bytes, big.po with track 34 replaced; the 675,840 bytes past its 35 tracks are kept. big.po itself is not changed.'],
    [
      100000,
      [30],
      'dump.dsk',
      126976,
      'Saved dump-patched.dsk: 126,976 bytes, dump.dsk with track 30 replaced; past the 100,000 bytes of dump.dsk it goes on to the end of track 30, with 22,880 blank bytes before that track. dump.dsk itself is not changed.',
    ],
    [
      100000,
      [26, 30],
      'dump.dsk',
      126976,
      'Saved dump-patched.dsk: 126,976 bytes, dump.dsk with tracks 26 and 30 replaced; past the 100,000 bytes of dump.dsk it goes on to the end of track 30, with 18,784 blank bytes before that track. dump.dsk itself is not changed.',
    ],
    [
      100000,
      [24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34],
      'dump.dsk',
      imagebytes,
      'Saved dump-patched.dsk: 143,360 bytes, dump.dsk with tracks 24, 25, 26, 27, 28, 29, 30, 31, 32, 33 and 34 replaced; past the 100,000 bytes of dump.dsk it goes on to the end of track 34. dump.dsk itself is not changed.',
    ],
    [100000, [24], 'dump.dsk', 102400, 'Saved dump-patched.dsk: 102,400 bytes, dump.dsk with track 24 replaced; past the 100,000 bytes of dump.dsk it goes on to the end of track 24. dump.dsk itself is not changed.'],
    [122879, [30], 'dump.dsk', 126976, 'Saved dump-patched.dsk: 126,976 bytes, dump.dsk with track 30 replaced; past the 122,879 bytes of dump.dsk it goes on to the end of track 30, with 1 blank byte before that track. dump.dsk itself is not changed.'],
    [100000, [3], 'dump.dsk', 100000, 'Saved dump-patched.dsk: 100,000 bytes, dump.dsk with track 03 replaced; nothing is added past the end of dump.dsk, which is short of a full image. dump.dsk itself is not changed.'],
    [0, [0], 'empty', tracksize, 'Saved empty-patched.dsk: 4,096 bytes, empty with track 00 replaced; past the 0 bytes of empty it goes on to the end of track 00. empty itself is not changed.'],
    [imagebytes, [], 'GAME.dsk', imagebytes, 'Saved GAME-patched.dsk: 143,360 bytes, GAME.dsk with no track replaced. GAME.dsk itself is not changed.'],
  ];
  for (const [size, numbers, name, saved, sentence] of cases) {
    const file = image(size, size + 1);
    const replaced = new Map(numbers.map((n) => [n, image(tracksize, 100 + n)]));
    const got = patchedimage(file, replaced, name);
    assert.equal(got.sentence, sentence, `${name} ${size}`);
    assert.equal(got.bytes.length, saved, `${name} ${size}`);
    assert.deepEqual(got.bytes, modelpatched(file, replaced), `${name} ${size}`);
  }
  // Without a name, the bytes alone.
  assert.equal(patchedimage(image(10), new Map()).sentence, null);
});

test('patchedimage: no track but 00 to 34, of 4,096 bytes each', () => {
  const file = image(imagebytes);
  for (const [n, bytes] of [
    [35, track(0)],
    [-1, track(0)],
    [1.5, track(0)],
    [3, new Uint8Array(tracksize - 1)],
    [3, new Uint8Array(tracksize + 1)],
  ])
    assert.throws(() => patchedimage(file, new Map([[n, bytes]]), 'GAME.dsk'), RangeError, `${n} ${bytes.length}`);
});

test('patchedimage: against the byte-by-byte model, on seeded sizes and tracks', () => {
  const random = seeded(40);
  const sizes = [0, 1, tracksize - 1, tracksize, tracksize + 1, 100000, imagebytes - 1, imagebytes, imagebytes + 1, 163840, 819200];
  for (let i = 0; i < 60; ++i) sizes.push(random(819201));
  for (let i = 0; i < 30; ++i) sizes.push(random(imagebytes + 1));
  sizes.forEach((size, i) => {
    const file = image(size, i + 7);
    const replaced = new Map();
    const many = random(trackcount + 1);
    for (let k = 0; k < many; ++k) replaced.set(random(trackcount), image(tracksize, 1000 + k));
    const got = patchedimage(file, replaced, 'D.dsk');
    assert.deepEqual(got.bytes, modelpatched(file, replaced), `size ${size}, tracks ${[...replaced.keys()]}`);
    assert.ok(got.sentence.startsWith(`Saved D-patched.dsk: ${got.bytes.length.toLocaleString('en')} byte`), got.sentence);
    // The file is untouched.
    assert.deepEqual(file, image(size, i + 7));
  });
});

test('patchedname: the last ending kept, made safe', () => {
  const cases = [
    ['GAME.img', 'GAME-patched.img'],
    ['game.v1.dsk', 'game.v1-patched.dsk'],
    ['GAME.DSK', 'GAME-patched.DSK'],
    ['GAME', 'GAME-patched.dsk'],
    ['GAME.', 'GAME-patched.dsk'],
    ['GAME. ', 'GAME-patched.dsk'],
    ['.dsk', 'image-patched.dsk'],
    ['..', 'image-patched.dsk'],
    ['', 'image-patched.dsk'],
    ['..GAME.dsk', 'GAME-patched.dsk'],
    ['a:b.dsk', 'a_b-patched.dsk'],
    ['GAME.d:k', 'GAME-patched.d_k'],
    ['\u202egame.dsk', 'game-patched.dsk'],
    ['\u202e.po', 'image-patched.po'],
    ['nul.dsk', 'nul-patched.dsk'],
  ];
  for (const [name, patched] of cases) assert.equal(patchedname(name), patched, JSON.stringify(name));
});

test('sectorwords: every sector that differs, the bytes in all and the first', () => {
  const base = image(tracksize, 9);
  const changed = (...offsets) => {
    const t = base.slice();
    for (const at of offsets) t[at] ^= 0x55;
    return t;
  };
  const cases = [
    [[6 * 256 + 0xa0], 'Sector 6 differs: 1 byte, byte a0.'],
    [[6 * 256 + 0xa0, 6 * 256 + 0xff], 'Sector 6 differs: 2 bytes; the first is byte a0.'],
    [[5], 'Sector 0 differs: 1 byte, byte 05.'],
    [[tracksize - 1], 'Sector 15 differs: 1 byte, byte ff.'],
    [[6 * 256 + 0xa0, ...Array.from({ length: 11 }, (_, i) => 7 * 256 + i)], 'Sectors 6 and 7 differ: 12 bytes; the first is byte a0 of sector 6.'],
    [[3 * 256 + 0x10, 0x01, 15 * 256], 'Sectors 0, 3 and 15 differ: 3 bytes; the first is byte 01 of sector 0.'],
    [Array.from({ length: 16 }, (_, s) => s * 256 + 0x80), 'All 16 sectors differ: 16 bytes; the first is byte 80 of sector 0.'],
    [Array.from({ length: tracksize }, (_, i) => i), 'All 16 sectors differ: 4,096 bytes; the first is byte 00 of sector 0.'],
  ];
  for (const [offsets, sentence] of cases) assert.equal(sectorwords(base, changed(...offsets)), sentence, sentence);
  assert.equal(sectorwords(base, base.slice()), null);
});

test('swaps: two tracks holding each other\'s bytes, named as such', () => {
  const other = Array.from({ length: trackcount }, (_, n) => image(tracksize, 50 + n));
  const swapped = (...pairs) => {
    const own = other.map((t) => t.slice());
    for (const [i, j] of pairs) [own[i], own[j]] = [other[j].slice(), other[i].slice()];
    return own;
  };
  assert.deepEqual(swaps(swapped([17, 19]), other, 'good.dsk'), ['Track 17 holds what track 19 holds in good.dsk, and track 19 what 17 holds.']);
  assert.deepEqual(swappairs(swapped([3, 4], [0, 34]), other), [
    [0, 34],
    [3, 4],
  ]);
  // The same images: no swap, though two tracks of each are alike.
  const twins = other.map((t) => t.slice());
  twins[5] = track(0);
  twins[6] = track(0);
  assert.deepEqual(swaps(twins, twins, 'good.dsk'), []);
  // One way only (17 holds 19's, 19 is scrambled): no swap.
  const oneway = swapped([17, 19]);
  oneway[19][0] ^= 1;
  assert.deepEqual(swappairs(oneway, other), []);
  // A blank track where the other image holds one: not a swap of its
  // half, though each holds the other's bytes.
  const blankother = other.map((t) => t.slice());
  blankother[19] = track(0xff);
  const blankown = blankother.map((t) => t.slice());
  [blankown[17], blankown[19]] = [blankother[19], blankother[17]];
  assert.deepEqual(swappairs(blankown, blankother), []);
  // Tracks alike within an image: each track in one pair, the first it
  // makes; every pair named holds.
  const zero = track(0);
  const x = image(tracksize, 77);
  const own = other.map((t) => t.slice());
  const theirs = other.map((t) => t.slice());
  [theirs[10], theirs[11], theirs[12]] = [x, x, zero];
  [own[10], own[11], own[12]] = [zero, zero, x];
  assert.deepEqual(swappairs(own, theirs), [[10, 12]]);
  // Track 10 could pair with 11 or 12: with 11 alone.
  [theirs[10], theirs[11], theirs[12]] = [zero, x, x];
  [own[10], own[11], own[12]] = [x, zero, zero];
  assert.deepEqual(swappairs(own, theirs), [[10, 11]]);
});

test('swaps: the pairs planted in seeded images, and no other', () => {
  const random = seeded(19);
  for (let round = 0; round < 40; ++round) {
    const other = Array.from({ length: trackcount }, (_, n) => image(tracksize, round * 100 + n + 1));
    const own = other.map((t) => t.slice());
    const order = Array.from({ length: trackcount }, (_, n) => n);
    for (let i = order.length - 1; i > 0; --i) {
      const j = random(i + 1);
      [order[i], order[j]] = [order[j], order[i]];
    }
    // Some pairs swapped, some tracks scrambled or unread, the rest kept.
    const planted = [];
    const pairs = random(6);
    for (let k = 0; k < pairs; ++k) {
      const [i, j] = [order.pop(), order.pop()].sort((a, b) => a - b);
      [own[i], own[j]] = [other[j].slice(), other[i].slice()];
      planted.push([i, j]);
    }
    for (let k = random(5); k > 0; --k) own[order.pop()][random(tracksize)] ^= 0xff;
    for (let k = random(4); k > 0; --k) own[order.pop()] = track(0xff);
    planted.sort((a, b) => a[0] - b[0]);
    assert.deepEqual(swappairs(own, other), planted, `round ${round}`);
    assert.equal(swaps(own, other, 'good.dsk').length, planted.length);
  }
});

test('differwords: how many of the 35 tracks differ, and which', () => {
  const cases = [
    [[], 'The two images are the same: all 35 tracks are alike, byte for byte, as the page cuts them.'],
    [[3], '1 of 35 tracks differs: 03.'],
    [[17, 19], '2 of 35 tracks differ: 17 and 19.'],
    [[19, 3, 17], '3 of 35 tracks differ: 03, 17 and 19.'],
    [Array.from({ length: 34 }, (_, n) => n + 1), `34 of 35 tracks differ: ${Array.from({ length: 33 }, (_, n) => String(n + 1).padStart(2, '0')).join(', ')} and 34.`],
    [Array.from({ length: 35 }, (_, n) => n), 'All 35 tracks differ.'],
  ];
  for (const [numbers, sentence] of cases) assert.equal(differwords(numbers), sentence, sentence);
});

test('trailer: an image with bytes after it told from one with a header in front', () => {
  const said = (extra) => `This looks like an image with a trailer of ${extra.toLocaleString('en')} byte${extra === 1 ? '' : 's'} after the image, which the cut leaves out.`;
  const header = (extra) => warning(imagebytes + extra, new Uint8Array(imagebytes));
  // An image with every tenth sector zeroed, as disks have them.
  const disk = image(imagebytes, 5);
  for (let at = 0; at < imagebytes; at += 2560) disk.fill(0, at, at + 256);
  // Random bytes alone, with no sector of one value; and the same cut
  // short after track 24.
  const noise = image(imagebytes, 6);
  const shortnoise = noise.slice().fill(0xff, 25 * tracksize);
  const after = (bytes, extra) => {
    const file = image(imagebytes + extra, 8);
    file.set(bytes);
    return file;
  };
  const before = (bytes, extra) => {
    const file = image(imagebytes + extra, 8);
    file.set(bytes, extra);
    return file;
  };
  const cases = [
    // The image compared with found where each reading puts it.
    ['a trailer, compared', after(noise, 128), noise, said(128)],
    ['a header, compared', before(noise, 128), noise, header(128)],
    ['a trailer of whole sectors, compared', after(noise, 512), noise, said(512)],
    ['a header of whole sectors, compared', before(noise, 512), noise, header(512)],
    ['a trailer of 1 byte, compared', after(noise, 1), noise, said(1)],
    // Without one, or against another disk altogether: by the sectors.
    ['a trailer', after(disk, 128), undefined, said(128)],
    ['a header', before(disk, 128), undefined, header(128)],
    ['a trailer, compared with another disk', after(disk, 64), image(imagebytes, 99), said(64)],
    ['a header, compared with another disk', before(disk, 64), image(imagebytes, 99), header(64)],
    // Neither tells: the warning stands.
    ['noise and a trailer', after(noise, 128), undefined, header(128)],
    ['a trailer of whole sectors', after(disk, 256), undefined, header(256)],
    // Blank tracks alike tell nothing: every short dump holds them.
    ['compared with another short dump', after(shortnoise, 256), image(imagebytes, 98).fill(0xff, 25 * tracksize), header(256)],
    ['a blank image compared with', after(disk, 128).fill(0xff, 0, imagebytes), filled(imagebytes, 0xff), said(128)],
  ];
  for (const [what, file, other, sentence] of cases) assert.equal(trailer(file.length, file.subarray(0, imagebytes), other), sentence, what);
  // Given the whole file, each reading still looks at an image's worth:
  // the bytes read as image then trailer stop at the image's end. Here a
  // run of zeros the header's 384 bytes before the image's end would be a
  // sector the file's first way, were its trailer counted.
  const odd = noise.slice().fill(0, imagebytes - 384, imagebytes - 128);
  assert.equal(trailer(imagebytes + 384, before(odd, 384)), header(384));
  // Past the header's bounds, or a gzip, the warning as it is.
  const gzip = after(noise, 128);
  gzip.set([0x1f, 0x8b]);
  for (const [size, head] of [
    [imagebytes + 128, gzip],
    [imagebytes, noise],
    [100, noise],
    [163840, noise],
    [imagebytes * 20, noise],
  ])
    assert.equal(trailer(size, head, noise), warning(size, head), String(size));
});

test('replacedwords: where a track came from, and a track put back', () => {
  const cases = [
    [[20, 'track 20 of good.dsk', 'GAME.img'], 'Track 20 is now track 20 of good.dsk. Save the patched image to keep it: GAME.img itself is not changed.'],
    [[20, 'good20.p6 from good-tracks.zip', 'GAME.img'], 'Track 20 is now good20.p6 from good-tracks.zip. Save the patched image to keep it: GAME.img itself is not changed.'],
    [[20, 'good20.p6', 'GAME.img'], 'Track 20 is now good20.p6. Save the patched image to keep it: GAME.img itself is not changed.'],
    [[[17, 3], trackof([3, 17], 'good.dsk'), 'GAME.img'], 'Tracks 03 and 17 are now tracks 03 and 17 of good.dsk. Save the patched image to keep it: GAME.img itself is not changed.'],
    [[20, 'good20.p6', 'GAME.img', { same: true }], 'Track 20 is not replaced: good20.p6 holds the same bytes as track 20 of GAME.img.'],
    [[[3, 17], trackof([3, 17], 'good.dsk'), 'GAME.img', { same: true }], 'Tracks 03 and 17 are not replaced: tracks 03 and 17 of good.dsk hold the same bytes as tracks 03 and 17 of GAME.img.'],
    [[20, null, 'GAME.img'], 'Track 20 is back as it is in GAME.img.'],
    [[[17, 3], null, 'GAME.img'], 'Tracks 03 and 17 are back as they are in GAME.img.'],
    [[[3, 17, 20], null, 'GAME.img', { all: true }], 'Every track is back as it is in GAME.img.'],
  ];
  for (const [args, sentence] of cases) assert.equal(replacedwords(...args), sentence, sentence);
  assert.equal(trackof(20, 'good.dsk'), 'track 20 of good.dsk');
});

test('trackfrom: a track file, an image\'s track, a zip\'s entry for it; refused in words', () => {
  const good = image(imagebytes, 21);
  const t20 = good.slice(20 * tracksize, 21 * tracksize);
  const entry = (path, data = t20, size = data.length) => ({ path, data, size, checked: true });
  const zip = (...entries) => ({ name: 'good-tracks.zip', entries });
  const loose = (name, bytes, size = bytes?.length) => ({ name, size, bytes });
  const took = [
    ['a track file', loose('good20.p6', t20), 'good20.p6'],
    ['an image', loose('good.dsk', good), 'track 20 of good.dsk'],
    ['a longer image, as read', { name: 'forty.dsk', size: 163840, bytes: good }, 'track 20 of forty.dsk'],
    ['a zip', zip(entry('good19.p6', track(1)), entry('good20.p6'), entry('good21.p6', track(2))), 'good20.p6 from good-tracks.zip'],
    ['a zip, in a folder, the ending in capitals', zip(entry('good/GOOD20.P6'), entry('__MACOSX/good/._GOOD20.P6', track(3))), 'good/GOOD20.P6 from good-tracks.zip'],
    ['a zip with no prefix', zip(entry('20.p6')), '20.p6 from good-tracks.zip'],
    ['a zip, a folder with a line break in its name', zip(entry('two\nlines/good20.p6')), 'two\nlines/good20.p6 from good-tracks.zip'],
  ];
  for (const [what, read, from] of took) {
    const got = trackfrom(20, read);
    assert.deepEqual(got, { bytes: t20, from }, what);
  }
  // An image ending inside the track: as the page cuts it.
  const short = good.subarray(0, 20 * tracksize + 100);
  const padded = filled(tracksize, 0xff);
  padded.set(t20.subarray(0, 100));
  assert.deepEqual(trackfrom(20, loose('short.dsk', short)), { bytes: padded, from: 'track 20 of short.dsk' });
  // What is taken is a copy: the read may be reused.
  for (const read of [loose('good20.p6', t20.slice()), zip(entry('good20.p6', t20.slice()))]) {
    const got = trackfrom(20, read);
    (read.bytes ?? read.entries[0].data)[0] ^= 1;
    assert.deepEqual(got.bytes, t20);
  }

  const refused = [
    ['a short file', loose('bit.p6', new Uint8Array(100)), 'bit.p6 is 100 bytes long, not 4,096 as a track is: track 20 is left as it was. Choose a track file of 4,096 bytes, an image, or a zip of tracks.'],
    ['one byte short', loose('bit.p6', new Uint8Array(4095)), 'bit.p6 is 4,095 bytes long, not 4,096 as a track is: track 20 is left as it was. Choose a track file of 4,096 bytes, an image, or a zip of tracks.'],
    ['an empty file', loose('none.p6', new Uint8Array(0)), 'none.p6 is 0 bytes long, not 4,096 as a track is: track 20 is left as it was. Choose a track file of 4,096 bytes, an image, or a zip of tracks.'],
    ['an image ending before the track', loose('tiny.dsk', good.subarray(0, 20 * tracksize)), 'tiny.dsk is 81,920 bytes long and ends before track 20: track 20 is left as it was.'],
    ['unreadable', loose('gone.dsk', null, imagebytes), 'gone.dsk could not be read: choose it again. Track 20 is left as it was.'],
    ['read short', loose('gone.dsk', good.subarray(0, 1000), imagebytes), 'gone.dsk could not be read: choose it again. Track 20 is left as it was.'],
    ['no entry for the track', zip(entry('good19.p6'), entry('good20.txt'), entry('__MACOSX/._good20.p6')), 'good-tracks.zip holds no track file for track 20 (a name ending in 20.p6): track 20 is left as it was.'],
    ['an empty zip', zip(), 'good-tracks.zip holds no track file for track 20 (a name ending in 20.p6): track 20 is left as it was.'],
    [
      'two entries for the track',
      zip(entry('a/dos-20.p6'), entry('b/dos-20.p6')),
      "good-tracks.zip holds 2 track files for track 20, a/dos-20.p6 and b/dos-20.p6, so which one is meant can't be told: track 20 is left as it was.",
    ],
    ['an entry of another size', zip(entry('good20.p6', new Uint8Array(100))), 'good20.p6 in good-tracks.zip is 100 bytes long, not 4,096 as a track is: track 20 is left as it was.'],
    ['an entry read short', zip(entry('good20.p6', new Uint8Array(100), tracksize)), 'good20.p6 in good-tracks.zip could not be read: choose it again. Track 20 is left as it was.'],
    ['a zip refused', { name: 'bad.zip', refused: 'bad.zip is damaged.' }, 'bad.zip is damaged. Track 20 is left as it was.'],
  ];
  for (const [what, read, sentence] of refused) assert.deepEqual(trackfrom(20, read), { refused: sentence }, what);
  // Track 00 of a one-track image is the file itself; track 01 is past it.
  assert.deepEqual(trackfrom(0, loose('one.dsk', image(tracksize + 1, 4))).bytes, image(tracksize, 4));
  assert.deepEqual(trackfrom(1, loose('one.dsk', image(tracksize + 1, 4))).bytes.subarray(0, 1), image(tracksize + 1, 4).subarray(tracksize));
});

test('the patched image, as saved, reads back as the other image where mended', () => {
  // A dump cut short, mended from the good image's tracks: the whole
  // good image again.
  const good = image(imagebytes, 33);
  const dump = good.slice(0, 100000);
  const own = tracksof(dump);
  const theirs = tracksof(good);
  const differ = own.map((t, n) => n).filter((n) => !own[n].every((b, i) => b === theirs[n][i]));
  assert.equal(differwords(differ), `11 of 35 tracks differ: ${differ.map((n) => String(n).padStart(2, '0')).slice(0, -1).join(', ')} and 34.`);
  const replaced = new Map(differ.map((n) => [n, trackfrom(n, { name: 'good.dsk', size: imagebytes, bytes: good }).bytes]));
  assert.deepEqual(patchedimage(dump, replaced, 'dump.dsk').bytes, good);
  assert.deepEqual(joined(tracksof(good)), good);
});
