// The page's second look at an image: set against another image of the same
// disk, track by track, and mended, a track at a time, from track files of
// 4,096 bytes. The strip's buttons say which tracks differ and which are
// replaced; a track shown is dumped from both sides, one under the other,
// its differing bytes marked. "Save patched image" saves a new file, the
// image as the tool cuts it with the replaced tracks in place: the chosen
// file itself is never changed. Also the dump of one track, as hexdump -C
// shows it, for the page's own view of a track.

// The tool's sizes, and the words for numbers, which the page uses too.
export const tracksize = 4096;
export const trackcount = 35;
export const imagebytes = tracksize * trackcount;
export const blankbyte = 0xff;
const dumpwidth = 16;
// The hex column is this wide, however many bytes its line holds.
const hexwidth = 48;

export const two = (n) => String(n).padStart(2, '0');
export const count = new Intl.NumberFormat('en');
// A number with its noun, one or many: "1 byte", "5,000 bytes".
export const counted = (n, one, many = `${one}s`) => `${count.format(n)} ${n === 1 ? one : many}`;
const offset = (at) => at.toString(16).padStart(8, '0');
const dumpchar = (b) => (b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : '.');

// Track numbers in a sentence: "03", "03 and 17", "03, 05 and 17".
function tracklist(numbers) {
  const named = numbers.map(two);
  return named.length < 2 ? named.join('') : `${named.slice(0, -1).join(', ')} and ${named.at(-1)}`;
}
// The same with their noun: "track 03", "tracks 03 and 05".
const tracknames = (numbers) => `${numbers.length === 1 ? 'track' : 'tracks'} ${tracklist(numbers)}`;

// Track n of an image as the tool cuts it: past the image's end, 0xFF.
export function trackbytes(bytes, n) {
  const track = new Uint8Array(tracksize).fill(blankbyte);
  track.set(bytes.subarray(n * tracksize, (n + 1) * tracksize));
  return track;
}

// Whether the line of a dump at offset at holds what the line before does.
function repeats(bytes, at) {
  if (at === 0 || bytes.length - at < dumpwidth) return false;
  for (let i = at; i < at + dumpwidth; ++i) if (bytes[i] !== bytes[i - dumpwidth]) return false;
  return true;
}

// Writes the dump of bytes as hexdump -C does, through put(text, marked):
// offset, 16 bytes in hex in two groups of eight, the text; a run of lines
// that foldable(at) lets go as one "*". A byte that marked(at) names is
// marked in the hex and in the text, and so is the gap between two.
function writedump(bytes, put, foldable = (at) => repeats(bytes, at), marked = () => false) {
  let folded = false;
  for (let at = 0; at < bytes.length; at += dumpwidth) {
    if (foldable(at)) {
      if (!folded) put('*\n', false);
      folded = true;
      continue;
    }
    folded = false;
    const row = bytes.subarray(at, at + dumpwidth);
    put(`${offset(at)}  `, false);
    let width = 0;
    row.forEach((b, i) => {
      const gap = i === 0 ? '' : i === 8 ? '  ' : ' ';
      put(gap, i > 0 && marked(at + i - 1) && marked(at + i));
      put(b.toString(16).padStart(2, '0'), marked(at + i));
      width += gap.length + 2;
    });
    put(`${' '.repeat(hexwidth - width)}  |`, false);
    row.forEach((b, i) => put(dumpchar(b), marked(at + i)));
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

// Whether a and b hold the same bytes.
export function samebytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

// The bytes at which two tracks differ.
function differences(a, b) {
  const at = [];
  for (let i = 0; i < tracksize; ++i) if (a[i] !== b[i]) at.push(i);
  return at;
}

// Fills box with the dump of bytes beside other: each run of the bytes
// marked (the Set of offsets at which the two differ) is one <mark> (one a
// byte would be thousands of elements for a track all different, more than
// a screen reader can bear), and a line holding one is never folded, nor is
// one the other side shows, so that both dumps keep their lines together.
function markeddump(box, bytes, other, marked) {
  const fragment = document.createDocumentFragment();
  let text = '';
  let inmark = false;
  const flush = () => {
    if (text === '') return;
    if (inmark) {
      const element = document.createElement('mark');
      element.textContent = text;
      fragment.append(element);
    } else fragment.append(text);
    text = '';
  };
  const put = (part, mark) => {
    if (part === '') return;
    if (mark !== inmark) flush();
    inmark = mark;
    text += part;
  };
  const foldable = (at) => {
    if (!repeats(bytes, at) || !repeats(other, at)) return false;
    for (let i = at; i < at + dumpwidth; ++i) if (marked.has(i)) return false;
    return true;
  };
  writedump(bytes, put, foldable, (at) => marked.has(at));
  flush();
  box.replaceChildren(fragment);
}

// Wires the page's comparing and mending. The page hands over what it has
// of its own: read (its reading of chosen files, {file, size} each, into
// images, a zip giving its files), verdict (its words for an image of
// that size and those first bytes) and patchedname (the name to save a patched image under, from the
// image's name). It calls strip(image, cells) when it shows the strip of
// one image (or strip(null, []) when there is none) and show(n) when a
// track is shown.
export function comparer({ read, verdict, patchedname }) {
  const $ = (id) => document.getElementById(id);
  const input = $('compare');
  const stop = $('stopcompare');
  const look = $('comparelook');
  const legend = $('legend');
  const dump = $('dump');
  const sides = $('sides');
  const sidesline = $('sidesline');
  const panes = [$('left'), $('right')];
  const titles = [$('lefttitle'), $('righttitle')];
  const patch = $('patch');
  const replacelabel = $('replacelabel');
  const replaceinput = $('replace');
  const undo = $('undo');
  const save = $('savepatched');
  const patchalert = $('patchalert');
  const patchstatus = $('patchstatus');

  // The image under "Disk image" and its strip's buttons, each with the
  // name the page gave it; the tracks replaced (number -> {name, bytes});
  // what "Compare with" holds; the track shown, or -1.
  const state = { image: null, cells: [], replaced: new Map(), other: null, shown: -1, reading: 0, saved: null };

  const nameof = (image) => (image.from ? `${image.from} holds ${image.name}` : image.name);
  // Track n of the image as it would be saved: replaced, or as cut.
  const lefttrack = (n) => state.replaced.get(n)?.bytes ?? trackbytes(state.image.bytes, n);
  const comparing = () => state.image !== null && state.other?.bytes instanceof Uint8Array;
  const replacednumbers = () => [...state.replaced.keys()].sort((a, b) => a - b);

  function say(box, sentence, warn) {
    const line = document.createElement('p');
    line.textContent = sentence;
    if (warn) line.className = 'warn';
    box.append(line);
  }
  // A refusal of a track file: an alert of its own, made as it is said
  // (an element with the role, put in, is read out at once), so that the
  // page's own alert stays its only one at other times.
  function refuse(sentence) {
    const line = document.createElement('p');
    line.setAttribute('role', 'alert');
    line.textContent = sentence;
    patchalert.replaceChildren(line);
  }

  // The tracks that differ between the image, as patched, and the other.
  function differing() {
    const differ = [];
    for (let n = 0; n < trackcount; ++n)
      if (!samebytes(lefttrack(n), trackbytes(state.other.bytes, n))) differ.push(n);
    return differ;
  }

  // What "Compare with" holds, in words; the strip's names and marks.
  function showcomparison() {
    look.replaceChildren();
    stop.hidden = state.other === null;
    const differ = comparing() ? new Set(differing()) : null;
    state.cells.forEach(({ cell, base }, n) => {
      const marks = [];
      if (state.replaced.has(n)) marks.push('replaced');
      if (differ !== null) marks.push(differ.has(n) ? 'differs' : 'same');
      cell.setAttribute('aria-label', [base, ...marks].join(', '));
      cell.classList.toggle('replaced', state.replaced.has(n));
      cell.classList.toggle('differs', differ?.has(n) === true);
      cell.classList.toggle('same', differ !== null && !differ.has(n));
    });
    const keys = [];
    if (differ !== null) keys.push('≠ differs', '= same');
    if (state.replaced.size > 0) keys.push('* replaced');
    legend.hidden = keys.length === 0 || state.cells.length === 0;
    legend.textContent = `Marks: ${keys.join(', ')}.`;
    const { other } = state;
    if (other === null) return;
    if (other.several !== undefined) {
      say(look, `${other.several}: a batch is not compared. Choose one image to compare with.`, true);
    } else if (other.broken) {
      say(look, other.broken, true);
    } else if (other.bytes === null) {
      say(look, `${other.name} can't be read: choose it again.`, true);
    } else if (state.image === null) {
      say(look, `To compare ${nameof(other)} with another image, choose one image under "Disk image" too.`);
    } else {
      // In track order: differing() gives the numbers in order.
      const tracks = [...differ];
      say(
        look,
        tracks.length === 0
          ? 'The two images are the same: all 35 tracks are alike, byte for byte, as the tool cuts them.'
          : `${tracks.length} of 35 tracks ${tracks.length === 1 ? 'differs' : 'differ'}: ${tracklist(tracks)}.`,
      );
      const patched = state.replaced.size === 0 ? '' : ` (${tracknames(replacednumbers())} replaced)`;
      say(look, `Disk image, ${nameof(state.image)}${patched}: ${verdict(state.image.size, state.image.bytes)}`);
      say(look, `Compare with, ${nameof(other)}: ${verdict(other.size, other.bytes)}`);
    }
  }

  // The track shown, from both sides: the image against the other, or a
  // replaced track against the image's own. The page's dump of the track
  // stands alone where there is nothing to set it against.
  function showtrack() {
    const n = state.shown;
    patch.hidden = n < 0;
    if (n < 0) {
      sides.hidden = true;
      return;
    }
    replacelabel.textContent = `Replace track ${two(n)}`;
    const replaced = state.replaced.get(n);
    undo.hidden = replaced === undefined;
    save.hidden = state.replaced.size === 0;
    let right = null;
    let titled = null;
    const left = lefttrack(n);
    if (comparing()) {
      right = trackbytes(state.other.bytes, n);
      titled = [`Track ${two(n)} of ${state.image.name}${replaced ? `, replaced from ${replaced.name}` : ''}`, `Track ${two(n)} of ${state.other.name}, compared with`];
    } else if (replaced) {
      right = trackbytes(state.image.bytes, n);
      titled = [`Track ${two(n)} as replaced, from ${replaced.name}`, `Track ${two(n)} as it is in ${state.image.name}`];
    }
    sides.hidden = right === null;
    dump.hidden = right !== null;
    if (right === null) {
      // Emptied, not only hidden: a browser may keep what is hidden in its
      // accessibility tree, and grow slow with thousands of lines there.
      for (const pane of panes) pane.replaceChildren();
      return;
    }
    const differ = differences(left, right);
    sidesline.textContent =
      differ.length === 0
        ? `Track ${two(n)} is the same on both sides.`
        : `Track ${two(n)} differs in ${counted(differ.length, 'byte')}, the first at offset ${differ[0].toString(16)} (hexadecimal) in the track. The bytes that differ are marked, underlined and in bold.`;
    const marked = new Set(differ);
    [left, right].forEach((bytes, side) => {
      titles[side].textContent = titled[side];
      markeddump(panes[side], bytes, side === 0 ? right : left, marked);
    });
  }

  function refresh() {
    showcomparison();
    showtrack();
  }

  function clearpatchwords() {
    patchalert.replaceChildren();
    patchstatus.textContent = '';
  }

  // Puts file in the place of track n: refused unless it is 4,096 bytes;
  // the image's own track again when it holds the same bytes.
  async function replace(n, file) {
    clearpatchwords();
    if (file.size !== tracksize) {
      refuse(`${file.name} is ${counted(file.size, 'byte')} long, not 4,096 as a track is: track ${two(n)} is left as it was.`);
      return;
    }
    const image = state.image;
    let bytes = null;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch {
      bytes = null;
    }
    if (image !== state.image) return;
    if (bytes === null || bytes.length !== tracksize) {
      refuse(`${file.name} could not be read: choose it again. Track ${two(n)} is left as it was.`);
      return;
    }
    const own = trackbytes(image.bytes, n);
    if (samebytes(bytes, own)) {
      state.replaced.delete(n);
      patchstatus.textContent = `${file.name} holds the same bytes as track ${two(n)} of ${image.name}: the track is as it was.`;
    } else {
      state.replaced.set(n, { name: file.name, bytes });
      patchstatus.textContent = `Track ${two(n)} is replaced by ${file.name}. Save the patched image to keep it: ${image.name} itself is not changed.`;
    }
    refresh();
  }

  function restore(n) {
    state.replaced.delete(n);
    clearpatchwords();
    patchstatus.textContent = `Track ${two(n)} is back as it is in ${state.image.name}.`;
    refresh();
    replaceinput.focus();
  }

  // The image as the tool cuts it, with the replaced tracks in place.
  function patched() {
    const bytes = new Uint8Array(imagebytes);
    for (let n = 0; n < trackcount; ++n) bytes.set(lefttrack(n), n * tracksize);
    return bytes;
  }

  function savepatched() {
    clearpatchwords();
    const name = patchedname(state.image.name);
    if (state.saved !== null) URL.revokeObjectURL(state.saved);
    state.saved = URL.createObjectURL(new Blob([patched()], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = state.saved;
    link.download = name;
    link.click();
    patchstatus.textContent = `Saved ${name}: 143,360 bytes, ${state.image.name} with ${tracknames(replacednumbers())} replaced. ${state.image.name} itself is not changed.`;
  }

  async function choose(files) {
    const reading = ++state.reading;
    if (files.length === 0) {
      state.other = null;
      refresh();
      return;
    }
    const images = await read(Array.from(files, (file) => ({ file, size: file.size })));
    if (reading !== state.reading) return;
    if (images.length === 1) state.other = images[0];
    else state.other = { several: images[0]?.from ? `${images[0].from} holds ${images.length} images` : `${images.length} images are chosen` };
    refresh();
  }

  input.addEventListener('change', () => {
    choose(input.files).catch((error) => {
      state.other = { broken: `${input.files[0]?.name ?? 'The file'} could not be compared (${error.message}): choose it again.` };
      refresh();
    });
  });
  stop.addEventListener('click', () => {
    input.value = '';
    ++state.reading;
    state.other = null;
    refresh();
    input.focus();
  });
  replaceinput.addEventListener('change', () => {
    const [file] = replaceinput.files;
    const n = state.shown;
    // Emptied once taken, so that the box shows no refused file as chosen
    // and the same file may be chosen again, after an undo.
    if (file !== undefined && n >= 0)
      replace(n, file).finally(() => {
        replaceinput.value = '';
      });
  });
  undo.addEventListener('click', () => restore(state.shown));
  save.addEventListener('click', savepatched);
  // A track file dropped on a track's button replaces that track, and is
  // not taken as an image by the page.
  const strip = $('strip');
  strip.addEventListener('drop', (event) => {
    const cell = event.target.closest?.('button');
    const n = state.cells.findIndex((c) => c.cell === cell);
    if (n < 0 || !event.dataTransfer?.types.includes('Files')) return;
    event.preventDefault();
    event.stopPropagation();
    document.body.classList.remove('drop');
    const files = event.dataTransfer.files;
    cell.click();
    if (files.length !== 1) {
      clearpatchwords();
      refuse(`Drop one track file on a track's button to replace that track; ${files.length} were dropped, and track ${two(n)} is left as it was.`);
      return;
    }
    replace(n, files[0]);
  });
  // Both dumps scroll together, line for line.
  panes.forEach((pane, side) => {
    pane.addEventListener('scroll', () => {
      panes[1 - side].scrollTop = pane.scrollTop;
    });
  });

  return {
    strip(image, cells) {
      state.image = image;
      state.cells = cells.map((cell) => ({ cell, base: cell.getAttribute('aria-label') }));
      state.replaced.clear();
      state.shown = -1;
      clearpatchwords();
      refresh();
    },
    show(n) {
      state.shown = n;
      clearpatchwords();
      showtrack();
    },
  };
}
