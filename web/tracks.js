// An image's tracks as the tool cuts them, and the words for their numbers:
// the sizes, a track's bytes (0xFF past the image's end), whether one is
// blank, where two differ, and a track's dump as hexdump -C shows it,
// written through a function so that the page can mark the bytes that
// differ. No DOM.

export const tracksize = 4096;
export const trackcount = 35;
export const imagebytes = tracksize * trackcount;
export const blankbyte = 0xff;
// A dump's line holds this many bytes, as hexdump -C has it; a narrow
// screen's, half as many.
export const dumpwidth = 16;
export const narrowwidth = 8;
// The hex column of a line of width bytes is this wide, however many bytes
// the line holds: two digits a byte, a space between, and one more between
// the halves of a long line.
const hexwidth = (width) => 3 * width - 1 + (width > 8 ? 1 : 0);

export const two = (n) => String(n).padStart(2, '0');
export const count = new Intl.NumberFormat('en');
// A number with its noun, one or many: "1 byte", "5,000 bytes".
export const counted = (n, one, many = `${one}s`) => `${count.format(n)} ${n === 1 ? one : many}`;
export const listed = (items) => items.join(', ');
// Items in a sentence: "6", "6 and 7", "0, 3 and 15".
export const inwords = (items) => (items.length < 2 ? items.join('') : `${items.slice(0, -1).join(', ')} and ${items.at(-1)}`);
export const capital = (text) => text.charAt(0).toUpperCase() + text.slice(1);
const offset = (at) => at.toString(16).padStart(8, '0');
// A byte in hex, as a dump shows it: two digits.
export const hex2 = (b) => b.toString(16).padStart(2, '0');
const dumpchar = (b) => (b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : '.');

// Track numbers in a sentence: "03", "03 and 17", "03, 05 and 17".
export const tracklist = (numbers) => inwords(numbers.map(two));
// The same with their noun: "track 03", "tracks 03 and 05".
export const tracknames = (numbers) => `${numbers.length === 1 ? 'track' : 'tracks'} ${tracklist(numbers)}`;

// Track n of an image as the tool cuts it: past the image's end, 0xFF. A
// track the image holds whole is a view of its bytes, to be read, not
// written: comparing two images then copies nothing.
export function trackbytes(bytes, n) {
  if ((n + 1) * tracksize <= bytes.length) return bytes.subarray(n * tracksize, (n + 1) * tracksize);
  const track = new Uint8Array(tracksize).fill(blankbyte);
  track.set(bytes.subarray(n * tracksize, (n + 1) * tracksize));
  return track;
}

export const isblank = (bytes) => bytes.every((b) => b === blankbyte);

// Whether a and b hold the same bytes.
export function samebytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

// The offsets at which two tracks differ.
export function differences(a, b) {
  const at = [];
  for (let i = 0; i < tracksize; ++i) if (a[i] !== b[i]) at.push(i);
  return at;
}

// Whether the line of a dump at offset at holds what the line before does.
export function repeats(bytes, at, width = dumpwidth) {
  if (at === 0 || bytes.length - at < width) return false;
  for (let i = at; i < at + width; ++i) if (bytes[i] !== bytes[i - width]) return false;
  return true;
}

// Writes the dump of bytes as hexdump -C does, through put(text, marked,
// at): offset, width bytes in hex (16 in two groups of eight), the text; a
// run of lines that foldable(at) lets go as one "*". A byte that
// marked(at) names is marked in the hex and in the text (at its offset),
// and so is the gap between two, so that a run of marked bytes is one
// mark.
export function writedump(bytes, put, { width = dumpwidth, foldable = (at) => repeats(bytes, at, width), marked = () => false } = {}) {
  let folded = false;
  for (let at = 0; at < bytes.length; at += width) {
    if (foldable(at)) {
      if (!folded) put('*\n', false);
      folded = true;
      continue;
    }
    folded = false;
    const row = bytes.subarray(at, at + width);
    put(`${offset(at)}  `, false);
    let wide = 0;
    row.forEach((b, i) => {
      const gap = i === 0 ? '' : i === 8 ? '  ' : ' ';
      put(gap, i > 0 && marked(at + i - 1) && marked(at + i), at + i);
      put(hex2(b), marked(at + i), at + i);
      wide += gap.length + 2;
    });
    put(`${' '.repeat(hexwidth(width) - wide)}  |`, false);
    row.forEach((b, i) => put(dumpchar(b), marked(at + i), at + i));
    put('|\n', false);
  }
  put(offset(bytes.length), false);
}

// A track's bytes as hexdump -C shows them, as text.
export function hexdump(bytes) {
  let text = '';
  writedump(bytes, (part) => {
    text += part;
  });
  return text;
}

// The runs of a dump of bytes beside other, width bytes a line, the
// offsets in marked (a Set) marked: [text, marked, offsets] each, a run of
// marked bytes one, with the offsets of the bytes it shows. A line holding
// a marked byte is never folded, nor one the other side shows, so that
// both dumps keep their lines together.
export function markedruns(bytes, other, marked, width = dumpwidth) {
  const runs = [];
  let run = null;
  const put = (part, mark, at) => {
    if (part === '') return;
    if (run === null || run[1] !== mark) {
      run = [part, mark, []];
      runs.push(run);
    } else run[0] += part;
    if (mark && at !== undefined && run[2].at(-1) !== at) run[2].push(at);
  };
  const foldable = (at) => {
    if (!repeats(bytes, at, width) || !repeats(other, at, width)) return false;
    for (let i = at; i < at + width; ++i) if (marked.has(i)) return false;
    return true;
  };
  writedump(bytes, put, { width, foldable, marked: (at) => marked.has(at) });
  return runs;
}
