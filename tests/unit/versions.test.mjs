// A shelf of dumps of one disk: the versions of each track lettered, the
// dumps the same throughout, and the image merged from them or refused,
// checked against md5 sums of every dump's tracks cut here on their own
// (as md5sum of the tool's track files gives them), and against the
// undamaged image byte for byte; and the words the page says of them.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { test } from 'node:test';
import { cellname, groupwords, letterof, merge, mergedname, nomajority, rowname, trackhash, versions } from '../../web/versions.js';
import { image, imagebytes, join, trackcount, tracksize } from './fixtures.mjs';

const md5 = (bytes) => createHash('md5').update(bytes).digest('hex');
const blanksum = md5(new Uint8Array(tracksize).fill(0xff));
const two = (n) => String(n).padStart(2, '0');

// Track n of bytes as the tool writes it: 4,096 bytes, 0xFF past the end.
function cut(bytes, n) {
  const track = new Uint8Array(tracksize).fill(0xff);
  track.set(bytes.subarray(n * tracksize, (n + 1) * tracksize));
  return track;
}
const sums = (bytes) => Array.from({ length: trackcount }, (_, n) => md5(cut(bytes, n)));

// A letter by rank, as the page's table should give it: A–Z, then AA–ZZ.
const letter = (i) => (i < 26 ? '' : String.fromCharCode(64 + Math.floor(i / 26))) + String.fromCharCode(65 + (i % 26));

// What the table and the merge should be, worked out from the md5 sums
// alone: per track the sums ranked by how many dumps hold them (blank left
// out, as many kept in the order of the first row), each cell's letter and
// count (a track's cells, a row each), the first row holding A, each row's
// differing tracks, the groups of rows whose 35 sums are the same, the
// tracks with a tie for the most, and each track's winner.
function expected(dumps) {
  const rows = dumps.map((d) => sums(d.bytes));
  const cells = [];
  const common = [];
  const differ = rows.map(() => []);
  const tied = [];
  const winner = [];
  for (let n = 0; n < trackcount; ++n) {
    const held = new Map();
    for (const row of rows) held.set(row[n], (held.get(row[n]) ?? 0) + 1);
    const ranked = [...held].filter(([sum]) => sum !== blanksum).sort((a, b) => b[1] - a[1]);
    const letters = new Map(ranked.map(([sum], i) => [sum, letter(i)]));
    cells.push(rows.map((row) => ({ letter: letters.get(row[n]) ?? null, count: held.get(row[n]) })));
    common.push(ranked.length > 0 ? rows.findIndex((row) => row[n] === ranked[0][0]) : null);
    rows.forEach((row, r) => {
      if (ranked.length > 0 && row[n] !== ranked[0][0]) differ[r].push(n);
    });
    if (ranked.length > 1 && ranked[0][1] === ranked[1][1]) tied.push(n);
    winner.push(ranked.length > 0 ? ranked[0][0] : blanksum);
  }
  const alike = new Map();
  rows.forEach((row, r) => alike.set(row.join(), [...(alike.get(row.join()) ?? []), r]));
  return { rows, cells, common, differ, tied, winner, groups: [...alike.values()].filter((g) => g.length > 1) };
}

// A seeded stream of numbers in [0, 1).
function stream(seed) {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

// A shelf of count dumps of undamaged, each with up to damage of: a track
// scrambled (a few bytes changed), unread (all 0xFF), the dump cut short
// inside a track, two tracks swapped; the last a copy of an earlier one.
// The damage falls in the first within tracks. The Disk image holds tail bytes past the image; odd dumps start at an
// odd offset in their buffer, as a file inside a zip may.
function shelf({ seed, count, damage, within = trackcount, tail = 0, odd = false }) {
  const random = stream(seed);
  const pick = (n) => Math.floor(random() * n);
  const undamaged = image(imagebytes, seed);
  const dumps = [];
  for (let d = 0; d < count; ++d) {
    let bytes = undamaged.slice();
    let end = bytes.length;
    if (d > 1 && d === count - 1) bytes = dumps[pick(d)].bytes.slice();
    else
      for (let k = pick(damage + 1); k > 0; --k) {
        const n = pick(within);
        const at = n * tracksize;
        const kind = pick(4);
        if (kind === 0) for (let i = 0; i < 4; ++i) bytes[at + pick(tracksize)] ^= 1 + pick(255);
        else if (kind === 1) bytes.fill(0xff, at, at + tracksize);
        else if (kind === 2) end = Math.min(end, at + 1 + pick(tracksize - 1));
        else {
          const m = pick(within);
          const other = bytes.slice(m * tracksize, (m + 1) * tracksize);
          bytes.copyWithin(m * tracksize, at, at + tracksize);
          bytes.set(other, at);
        }
      }
    bytes = bytes.subarray(0, end);
    if (d === 0 && tail > 0 && end === imagebytes) bytes = join([bytes, image(tail, seed + 1)]);
    if (odd && d % 2 === 1) bytes = join([new Uint8Array(1), bytes]).subarray(1);
    dumps.push({ name: d === 0 ? 'GAME.img' : `dump${two(d)}.dsk`, bytes });
  }
  return { dumps, undamaged };
}

const sets = [
  { seed: 1, count: 3, damage: 2 },
  { seed: 2, count: 3, damage: 3, tail: 300 },
  { seed: 3, count: 5, damage: 2, odd: true },
  { seed: 4, count: 7, damage: 4, tail: 1 },
  { seed: 5, count: 12, damage: 3, odd: true },
  { seed: 6, count: 20, damage: 2 },
  { seed: 7, count: 33, damage: 6, tail: 4096, odd: true },
  { seed: 8, count: 50, damage: 3 },
  { seed: 9, count: 50, damage: 8, odd: true },
  // Damage crowded into a few tracks, so that versions tie.
  { seed: 10, count: 3, damage: 4, within: 3 },
  { seed: 11, count: 4, damage: 5, within: 2, tail: 10 },
  { seed: 12, count: 6, damage: 6, within: 4, odd: true },
  { seed: 27, count: 6, damage: 6, within: 4 },
  { seed: 13, count: 8, damage: 10, within: 6, tail: 2 },
];

test('seeded shelves: letters, counts, rows and groups as md5 of every track gives them; merged to the undamaged image or refused where tied', () => {
  const outcomes = { undamaged: 0, refused: 0 };
  for (const plan of sets) {
    const { dumps, undamaged } = shelf(plan);
    const want = expected(dumps);
    const table = versions(dumps);
    const label = `seed ${plan.seed}`;
    assert.deepEqual(
      table.tracks.map((t) => t.cells),
      want.cells,
      label,
    );
    assert.deepEqual(
      table.tracks.map((t) => t.common),
      want.common,
      label,
    );
    assert.deepEqual(
      table.rows.map((r) => r.differ),
      want.differ,
      label,
    );
    assert.deepEqual(table.groups, want.groups, label);
    assert.deepEqual(
      table.rows.map((r) => r.name),
      dumps.map((d) => d.name),
      label,
    );
    // Each version's rows and bytes are those the sums say.
    table.tracks.forEach(({ versions: held, blank }, n) => {
      for (const v of held) for (const row of v.rows) assert.equal(want.rows[row][n], md5(v.bytes), `${label} track ${n}`);
      assert.deepEqual(
        blank,
        want.rows.flatMap((row, r) => (row[n] === blanksum ? [r] : [])),
        `${label} track ${n}`,
      );
    });

    const merged = merge(dumps);
    if (want.tied.length > 0) {
      assert.deepEqual(merged, { tied: want.tied, sentence: nomajority(want.tied) }, label);
      ++outcomes.refused;
      // Choosing, for each tied track, a dump holding the undamaged track
      // (or the Disk image where none does) settles it.
      const chosen = new Map(
        want.tied.map((n) => {
          const row = want.rows.findIndex((sum) => sum[n] === md5(cut(undamaged, n)));
          return [n, Math.max(row, 0)];
        }),
      );
      const settled = merge(dumps, chosen);
      assert.deepEqual(
        sums(settled.bytes),
        want.winner.map((sum, n) => (chosen.has(n) ? want.rows[chosen.get(n)][n] : sum)),
        label,
      );
      assert.deepEqual(
        settled.sources.map((source) => source.chosen),
        want.winner.map((_, n) => chosen.has(n)),
        label,
      );
      continue;
    }
    // Every track from the version most dumps hold, the bytes past the
    // image the Disk image's own, its size at least an image's.
    assert.deepEqual(sums(merged.bytes), want.winner, label);
    const head = dumps[0].bytes;
    assert.equal(merged.bytes.length, Math.max(head.length, imagebytes), label);
    assert.deepEqual(merged.bytes.subarray(imagebytes), head.subarray(imagebytes), label);
    assert.equal(merged.name, 'GAME-merged.img', label);
    merged.sources.forEach(({ rows, names, agree, chosen }, n) => {
      const holding = want.rows.flatMap((sum, r) => (sum[n] === want.winner[n] ? [r] : []));
      assert.deepEqual(rows, holding, `${label} track ${n}`);
      assert.deepEqual(
        names,
        holding.map((r) => dumps[r].name),
      );
      assert.equal(agree, names.length === dumps.length);
      assert.equal(chosen, false);
    });
    if (want.winner.every((sum, n) => sum === md5(cut(undamaged, n)))) {
      assert.deepEqual(merged.bytes.subarray(0, imagebytes), undamaged, label);
      ++outcomes.undamaged;
    }
  }
  // The plans above make both outcomes, most of them the undamaged image.
  assert.ok(outcomes.refused > 0 && outcomes.undamaged > outcomes.refused, JSON.stringify(outcomes));
});

test('the hash: tracks a byte apart hash apart; where every track hashes alike, bytes still tell versions apart', () => {
  const track = image(tracksize, 8);
  const words = (bytes) => new Int32Array(bytes.buffer, bytes.byteOffset, tracksize / 4);
  const hashes = new Set([trackhash(words(track))]);
  for (const at of [0, 1, 2, 3, 2048, 4095]) {
    const other = track.slice();
    other[at] ^= 0x80;
    hashes.add(trackhash(words(other)));
  }
  assert.equal(hashes.size, 7);
  const { dumps } = shelf(sets.find((plan) => plan.seed === 27));
  const alike = versions(dumps, () => 0);
  assert.deepEqual(alike, versions(dumps));
  assert.deepEqual(
    alike.tracks.map((t) => t.cells),
    expected(dumps).cells,
  );
});

// Three dumps of a known image: a.dsk, b.dsk, c.dsk.
function abc(edit) {
  const dumps = ['a.dsk', 'b.dsk', 'c.dsk'].map((name) => ({ name, bytes: image(imagebytes, 11) }));
  edit(dumps.map((d) => d.bytes));
  return dumps;
}
const changed = (bytes, n, by = 1) => {
  bytes[n * tracksize + 7] ^= by;
};

test('letters: the most common first, ties in the order of the first row; blank and cut short', () => {
  const track = (table, n) => table.tracks[n].cells;
  const rows = ['X', 'Y', 'Y', 'X', 'Z', '·', '·'];
  const dumps = rows.map((kind, r) => {
    const bytes = image(imagebytes, 3);
    if (kind === 'Y') changed(bytes, 4);
    if (kind === 'Z') changed(bytes, 4, 2);
    if (kind === '·') bytes.fill(0xff, 4 * tracksize, 5 * tracksize);
    return { name: `d${r}`, bytes };
  });
  // Cut short inside track 34: a version of its own, never blank; cut at
  // its start, track 34 is blank, as an unread track.
  dumps[1].bytes = dumps[1].bytes.subarray(0, imagebytes - 100);
  dumps[2].bytes = dumps[2].bytes.subarray(0, imagebytes - tracksize);
  const table = versions(dumps);
  assert.deepEqual(
    track(table, 4).map((c) => [c.letter, c.count]),
    [
      ['A', 2],
      ['B', 2],
      ['B', 2],
      ['A', 2],
      ['C', 1],
      [null, 2],
      [null, 2],
    ],
  );
  assert.deepEqual(
    track(table, 34).map((c) => c.letter),
    ['A', 'B', null, 'A', 'A', 'A', 'A'],
  );
  assert.deepEqual(
    table.rows.map((r) => r.differ),
    [[], [4, 34], [4, 34], [], [4], [4], [4]],
  );
  // More versions than letters: after Z, AA.
  const many = Array.from({ length: 30 }, (_, r) => {
    const bytes = image(imagebytes, 3);
    changed(bytes, 9, r);
    return { name: `d${r}`, bytes };
  });
  assert.deepEqual(
    track(versions(many), 9).map((c) => c.letter),
    Array.from({ length: 30 }, (_, i) => letter(i)),
  );
  assert.deepEqual(
    [0, 25, 26, 27, 51, 52, 701, 702].map(letterof),
    ['A', 'Z', 'AA', 'AB', 'AZ', 'BA', 'ZZ', 'AAA'],
  );
});

test('groups: the same in every track as cut, a dump cut short beside one padded with 0xFF', () => {
  const dumps = ['p', 'q', 'r', 's', 't'].map((name) => ({ name: `${name}.dsk`, bytes: image(imagebytes, 5) }));
  changed(dumps[1].bytes, 2);
  changed(dumps[3].bytes, 2);
  dumps[4].bytes.fill(0xff, 100);
  dumps[0].bytes = dumps[4].bytes.subarray(0, 100);
  const table = versions(dumps);
  assert.deepEqual(table.groups, [
    [0, 4],
    [1, 3],
  ]);
  assert.deepEqual(groupwords(dumps, table.groups), ['p.dsk and t.dsk are the same.', 'q.dsk and s.dsk are the same.']);
  const more = [...dumps, { name: 'u.dsk', bytes: dumps[4].bytes }];
  assert.deepEqual(groupwords(more, versions(more).groups), ['p.dsk, t.dsk and u.dsk are the same.', 'q.dsk and s.dsk are the same.']);
  // Every dump blank throughout: one group, no track differing.
  const unread = versions([1, 2, 3].map((size, r) => ({ name: `${r}.dsk`, bytes: new Uint8Array(size).fill(0xff) })));
  assert.deepEqual(unread.groups, [[0, 1, 2]]);
  assert.deepEqual(
    unread.rows.map((r) => r.differ),
    [[], [], []],
  );
});

test('the words of a cell, a row and a group', () => {
  const dumps = Array.from({ length: 20 }, (_, r) => ({ name: `dump${two(r)}.dsk`, bytes: image(imagebytes, 9) }));
  changed(dumps[2].bytes, 25);
  for (const r of [3, 4, 5]) dumps[r].bytes.fill(0xff, 25 * tracksize, 26 * tracksize);
  changed(dumps[2].bytes, 0);
  changed(dumps[6].bytes, 0, 2);
  const table = versions(dumps);
  // As the table names them: from the cells and rows versions gives.
  const cell = (shelf, r, n) => {
    const { letter, count } = versions(shelf).tracks[n].cells[r];
    return cellname(shelf[r].name, n, letter, count, shelf.length);
  };
  const row = (r) => rowname(dumps[r].name, table.rows[r].differ);
  const cases = [
    [cell(dumps, 2, 25), 'dump02.dsk, track 25: version B, 1 of 20 dumps'],
    [cell(dumps, 3, 25), 'dump03.dsk, track 25: blank, 3 of 20 dumps'],
    [cell(dumps, 0, 25), 'dump00.dsk, track 25: version A, 16 of 20 dumps'],
    [cell(dumps, 6, 0), 'dump06.dsk, track 00: version C, 1 of 20 dumps'],
    [row(2), 'dump02.dsk: 2 tracks differ from the most common'],
    [row(4), 'dump04.dsk: 1 track differs from the most common'],
    [row(0), 'dump00.dsk: no track differs from the most common'],
    [cell(dumps.slice(0, 2), 1, 0), 'dump01.dsk, track 00: version A, 2 of 2 dumps'],
  ];
  for (const [said, sentence] of cases) assert.equal(said, sentence);
  assert.deepEqual(groupwords(dumps, table.groups), [
    'dump00.dsk, dump01.dsk, dump07.dsk, dump08.dsk, dump09.dsk, dump10.dsk, dump11.dsk, dump12.dsk, dump13.dsk, dump14.dsk, dump15.dsk, dump16.dsk, dump17.dsk, dump18.dsk and dump19.dsk are the same.',
    'dump03.dsk, dump04.dsk and dump05.dsk are the same.',
  ]);
});

test('merge: the status says where each track came from, a choice as such; a tie is refused, naming the tracks', () => {
  // a and c agree on 03; 20 is different in each; b lacks 09, which blank
  // does not outvote.
  const dumps = abc(([a, b, c]) => {
    changed(b, 3);
    changed(a, 20, 1);
    changed(b, 20, 2);
    changed(c, 20, 3);
    b.fill(0xff, 9 * tracksize, 10 * tracksize);
  });
  const undamaged = image(imagebytes, 11);
  assert.deepEqual(merge(dumps), { tied: [20], sentence: 'Track 20 has no majority: choose a version for it in the table.' });
  const chosen = merge(dumps, new Map([[20, 1]]));
  assert.equal(chosen.sentence, 'Saved a-merged.dsk: 143,360 bytes. Tracks 03 and 09 from a.dsk and c.dsk; track 20 from b.dsk, as you chose; every other track: all agree.');
  assert.deepEqual(chosen.bytes, join([undamaged.subarray(0, 20 * tracksize), cut(dumps[1].bytes, 20), undamaged.subarray(21 * tracksize)]));
  assert.deepEqual(chosen.sources[20], { rows: [1], names: ['b.dsk'], agree: false, chosen: true });
  assert.deepEqual(chosen.sources[9], { rows: [0, 2], names: ['a.dsk', 'c.dsk'], agree: false, chosen: false });
  assert.deepEqual(chosen.sources[0], { rows: [0, 1, 2], names: ['a.dsk', 'b.dsk', 'c.dsk'], agree: true, chosen: false });
  // A choice wins over a majority, and a blank chosen over data; chosen
  // where every dump agrees, there is nothing to say of it.
  const over = merge(dumps, new Map([[20, 0], [3, 1], [9, 1], [0, 2]]));
  assert.deepEqual(over.bytes.subarray(3 * tracksize, 4 * tracksize), cut(dumps[1].bytes, 3));
  assert.deepEqual(over.bytes.subarray(9 * tracksize, 10 * tracksize), new Uint8Array(tracksize).fill(0xff));
  assert.equal(over.sentence, 'Saved a-merged.dsk: 143,360 bytes. Tracks 03 and 09 from b.dsk, as you chose; track 20 from a.dsk, as you chose; every other track: all agree.');
  const cases = [
    [[20, 31], 'Tracks 20 and 31 have no majority: choose a version for each in the table.'],
    [[0, 5, 34], 'Tracks 00, 05 and 34 have no majority: choose a version for each in the table.'],
  ];
  for (const [tied, sentence] of cases) assert.equal(nomajority(tied), sentence);
  assert.throws(() => merge(dumps, new Map([[20, 3]])), RangeError);
});

test('merge: two dumps that disagree everywhere are refused in all 35 tracks; many sources said by those left out', () => {
  const pair = [image(imagebytes, 1), image(imagebytes, 2)].map((bytes, r) => ({ name: `${r}.dsk`, bytes }));
  const all = Array.from({ length: trackcount }, (_, n) => n);
  assert.deepEqual(merge(pair), { tied: all, sentence: 'None of the 35 tracks has a majority: choose a version for each in the table.' });
  // One of the two blank throughout: the other's data wins every track.
  pair[1].bytes = new Uint8Array(0);
  const data = merge(pair);
  assert.deepEqual(data.bytes, pair[0].bytes);
  assert.equal(data.sentence, 'Saved 0-merged.dsk: 143,360 bytes. Every track from 0.dsk.');
  // Every dump the same: all agree. Five of six hold a track: all but one.
  const six = Array.from({ length: 6 }, (_, r) => ({ name: `d${r}.dsk`, bytes: image(imagebytes, 4) }));
  assert.equal(merge(six).sentence, 'Saved d0-merged.dsk: 143,360 bytes. Every track: all agree.');
  changed(six[4].bytes, 12);
  changed(six[5].bytes, 13);
  changed(six[1].bytes, 13);
  assert.equal(merge(six).sentence, 'Saved d0-merged.dsk: 143,360 bytes. Track 12 from all but d4.dsk; track 13 from all but d1.dsk and d5.dsk; every other track: all agree.');
  changed(six[2].bytes, 13, 2);
  assert.equal(merge(six).sentence, 'Saved d0-merged.dsk: 143,360 bytes. Track 12 from all but d4.dsk; track 13 from d0.dsk, d3.dsk and d4.dsk; every other track: all agree.');
  // Four of ten hold a track's data, the rest blank: the four named.
  const ten = Array.from({ length: 10 }, (_, r) => ({ name: `d${r}.dsk`, bytes: image(imagebytes, 4) }));
  for (const d of ten.slice(4)) d.bytes.fill(0xff, 0, tracksize);
  assert.equal(merge(ten).sentence, 'Saved d0-merged.dsk: 143,360 bytes. Track 00 from d0.dsk, d1.dsk, d2.dsk and d3.dsk; every other track: all agree.');
});

test('merge: a Disk image cut short is written whole; its bytes past the image kept', () => {
  const head = image(imagebytes + 77, 6);
  const cases = [
    [head.subarray(0, 5000), imagebytes],
    [head, imagebytes + 77],
  ];
  for (const [bytes, size] of cases) {
    const dumps = [{ name: 'GAME', bytes }, ...[1, 2].map(() => ({ name: 'x.dsk', bytes: head.subarray(0, imagebytes) }))];
    const merged = merge(dumps);
    assert.equal(merged.bytes.length, size);
    assert.deepEqual(merged.bytes, head.subarray(0, size));
    assert.equal(merged.name, 'GAME-merged.dsk');
  }
});

test('mergedname: the stem, -merged, the last ending or .dsk, made safe', () => {
  const cases = [
    ['GAME.img', 'GAME-merged.img'],
    ['game.v1.dsk', 'game.v1-merged.dsk'],
    ['GAME', 'GAME-merged.dsk'],
    ['GAME.', 'GAME-merged.dsk'],
    ['.dsk', 'image-merged.dsk'],
    ['..GAME.dsk', 'GAME-merged.dsk'],
    ['a:b.d?k', 'a_b-merged.d_k'],
    ['\u202egame.dsk', 'game-merged.dsk'],
    ['nul.dsk', 'nul-merged.dsk'],
    ['GAME.dsk ', 'GAME-merged.dsk'],
    ['GAME. ', 'GAME-merged.dsk'],
  ];
  for (const [name, merged] of cases) assert.equal(mergedname(name), merged, name);
});
