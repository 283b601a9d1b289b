// The page's second look at an image: set against another image of the same
// disk, track by track, and mended, a track at a time, from track files of
// 4,096 bytes. The strip's buttons say which tracks differ and which are
// replaced; a track shown is dumped from both sides, one under the other,
// its differing bytes marked. "Save patched image" saves a new file, the
// image as the tool cuts it with the replaced tracks in place: the chosen
// file itself is never changed. Owns "Compare with" and what it says
// (#compare, #stopcompare, #comparelook, #legend), the two dumps (#sides)
// and the mending controls (#patch).
import { offer, withdraw } from './download.js';
import { counted, differences, imagebytes, markedruns, samebytes, trackbytes, trackcount, tracklist, tracknames, tracksize, two } from './tracks.js';

// Fills box with the dump of bytes beside other, the offsets in marked (a
// Set) marked: each run of marked bytes is one <mark> (one a byte would be
// thousands of elements for a track all different, more than a screen
// reader can bear).
function markeddump(box, bytes, other, marked) {
  const fragment = document.createDocumentFragment();
  for (const [text, mark] of markedruns(bytes, other, marked)) {
    if (!mark) {
      fragment.append(text);
      continue;
    }
    const element = document.createElement('mark');
    element.textContent = text;
    fragment.append(element);
  }
  box.replaceChildren(fragment);
}

// Wires the page's comparing and mending. The page hands over what it has
// of its own: read (its reading of chosen files, {file, size} each, into
// images, a zip giving its files), verdict (its words for an image of
// that size and those first bytes), patchedname (the name to save a
// patched image under, from the image's name) and strip (the strip's
// marks() and dumpshown()). It calls image(image) when one image is
// chosen under "Disk image" (image(null) when none is) and show(n) when a
// track is shown.
export function comparer({ read, verdict, patchedname, strip }) {
  const $ = (id) => document.getElementById(id);
  const input = $('compare');
  const stop = $('stopcompare');
  const look = $('comparelook');
  const legend = $('legend');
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

  // The image under "Disk image"; the tracks replaced (number -> {name,
  // bytes}); what "Compare with" holds; the track shown, or -1.
  const state = { image: null, replaced: new Map(), other: null, shown: -1, reading: 0 };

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
    strip.marks((n) => [...(state.replaced.has(n) ? ['replaced'] : []), ...(differ === null ? [] : [differ.has(n) ? 'differs' : 'same'])]);
    const keys = [];
    if (differ !== null) keys.push('≠ differs', '= same');
    if (state.replaced.size > 0) keys.push('* replaced');
    legend.hidden = keys.length === 0 || state.image === null;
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
    strip.dumpshown(right === null);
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
    withdraw(patchstatus);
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
    offer(patchstatus, patched(), name, `Saved ${name}: 143,360 bytes, ${state.image.name} with ${tracknames(replacednumbers())} replaced. ${state.image.name} itself is not changed.`);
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
  // Both dumps scroll together, line for line.
  panes.forEach((pane, side) => {
    pane.addEventListener('scroll', () => {
      panes[1 - side].scrollTop = pane.scrollTop;
    });
  });

  return {
    image(image) {
      state.image = image;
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
    // Files dropped on track n's button: one replaces that track.
    dropped(n, files) {
      if (files.length !== 1) {
        clearpatchwords();
        refuse(`Drop one track file on a track's button to replace that track; ${files.length} were dropped, and track ${two(n)} is left as it was.`);
        return;
      }
      replace(n, files[0]);
    },
  };
}
