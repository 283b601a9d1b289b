// The names the page gives and refuses: safe to save on every common
// system, short enough for every unzip, never with a mark that reorders
// how a name reads.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { distinct, foldername, maxfolder, prefixfault, prefixof, safename } from '../../web/names.js';

test('safename: what every common file system takes as it is', () => {
  const cases = [
    ['GAME.DSK', 'GAME.DSK'],
    ['a<b>c:d"e/f\\g|h?i*j', 'a_b_c_d_e_f_g_h_i_j'],
    ['tab\there', 'tab_here'],
    ['  .hidden. ', 'hidden'],
    ['trailing...', 'trailing'],
    ['trailing. . ', 'trailing'],
    ['nul', '_nul'],
    ['NUL.dsk', '_NUL.dsk'],
    ['con', '_con'],
    ['com1.txt', '_com1.txt'],
    ['lpt9', '_lpt9'],
    ['aux', '_aux'],
    ['prn', '_prn'],
    ['nulled', 'nulled'],
    ['\u202ekcod.exe', 'kcod.exe'],
    ['a\u200eb\u2066c\u2069d\u200be\ufeff', 'abcde'],
  ];
  for (const [name, safe] of cases) assert.equal(safename(name), safe, name);
});

test('the prefix: four bytes, between whole characters; refused for what a name cannot hold', () => {
  assert.equal(prefixof('GAMEDISK'), 'GAME');
  assert.equal(prefixof('Äbcd'), 'Äbc');
  assert.equal(prefixof('日本'), '日');
  const cases = [
    ['GAME', null],
    ['a:b', { reserved: ':' }],
    ['a\u202eb', { reserved: '\u202e' }],
    ['\u200fab', { reserved: '\u200f' }],
    ['ab.', { endsin: '.' }],
    ['ab ', { endsin: ' ' }],
    // Past the four bytes taken, nothing counts.
    ['GAME\u202e', null],
  ];
  for (const [typed, fault] of cases) assert.deepEqual(prefixfault(typed), fault, typed);
});

test('folder names: safe, cut between whole characters to fit, said when cut', () => {
  const utf8 = (s) => new TextEncoder().encode(s).length;
  assert.deepEqual(foldername('GAME'), { name: 'GAME', cut: false });
  const long = foldername('é'.repeat(200));
  assert.equal(long.cut, true);
  assert.ok(utf8(long.name) <= maxfolder);
  assert.equal(long.name, 'é'.repeat(maxfolder / 2));
  // A cut that ends in a dot or space loses it too.
  const dotted = foldername(`${'a'.repeat(maxfolder - 1)}.bcd`);
  assert.equal(dotted.name, 'a'.repeat(maxfolder - 1));
  assert.equal(foldername('\u202e\u202e').name, '');
  assert.equal(foldername('\u202eabc').name, 'abc');
});

test('distinct: names made different, ignoring case', () => {
  assert.deepEqual(distinct(['a', 'A', 'a', 'b']), ['a', 'A (2)', 'a (3)', 'b']);
});
