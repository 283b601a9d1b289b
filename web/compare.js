// The page's second look at an image: set against another image of the same
// disk, track by track, and mended from it, or from track files, images or
// zips of tracks. The strip's buttons say which tracks differ and which are
// replaced; a track shown is dumped from both sides, one under the other,
// its differing bytes marked and listed by sector. "Save patched image"
// saves a new file: every byte of the chosen file, with the replaced tracks
// written over theirs; the chosen file itself is never changed. Owns
// "Compare with" and what it says (#compare, #stopcompare, #comparelook,
// #legend), the two dumps (#sides) and the mending controls (#patch).
import { offer, withdraw } from './download.js';
import { differwords, patchedimage, patchedname, replacedwords, sectorwords, swaps, trackfrom, trackof, trailer } from './mend.js';
import { differences, dumpwidth, hex2, markedruns, narrowwidth, samebytes, trackbytes, trackcount, tracknames, two } from './tracks.js';

// Fills box with the dump of bytes beside other, width bytes a line, the
// offsets in marked (a Set) marked: each run of marked bytes is one <mark>
// (one a byte would be thousands of elements for a track all different,
// more than a screen reader can bear), described by what the other side
// holds there, in the words describe(offsets) gives.
function markeddump(box, bytes, other, marked, width, describe) {
  const fragment = document.createDocumentFragment();
  for (const [text, mark, offsets] of markedruns(bytes, other, marked, width)) {
    if (!mark) {
      fragment.append(text);
      continue;
    }
    const element = document.createElement('mark');
    element.textContent = text;
    if (offsets.length > 0) element.title = describe(offsets);
    fragment.append(element);
  }
  box.replaceChildren(fragment);
}

// Wires the page's comparing and mending. The page hands over what it has
// of its own: read (its reading of chosen files, {file, size} each, into
// images, a zip giving its files, and {entries} for a zip of tracks),
// verdict (its words for an image of that size and those first bytes),
// strip (the strip's marks() and dumpshown()) and shelf (the table of
// several dumps, for a choice of more than one image). It calls
// image(image) when one image is chosen under "Disk image" (image(null)
// when none is) and show(n) when a track is shown.
export function comparer({ read, readtracks, verdict, strip, shelf }) {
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
  const usetrack = $('usetrack');
  const useall = $('useall');
  const undo = $('undo');
  const undoall = $('undoall');
  const save = $('savepatched');
  const patchalert = $('patchalert');
  const patchstatus = $('patchstatus');
  // Below this width a dump's line holds 8 bytes, so that both dumps show
  // whole lines on a phone.
  const narrow = matchMedia('(max-width: 30rem)');

  // The image under "Disk image"; the tracks replaced (number -> {bytes,
  // from}); what "Compare with" holds; the track shown, or -1; whether the
  // replacements since the last save are saved.
  const state = { image: null, replaced: new Map(), other: null, others: null, shown: -1, reading: 0, saved: true };

  const nameof = (image) => (image.from ? `${image.from} holds ${image.name}` : image.name);
  // Track n of the image as it would be saved: replaced, or as cut.
  const lefttrack = (n) => state.replaced.get(n)?.bytes ?? trackbytes(state.image.bytes, n);
  const comparing = () => state.image !== null && state.other?.bytes instanceof Uint8Array;
  const replacednumbers = () => [...state.replaced.keys()].sort((a, b) => a - b);
  const width = () => (narrow.matches ? narrowwidth : dumpwidth);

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

  // The replaced tracks' bytes, by number, as the patched image takes them.
  const replacedbytes = () => new Map([...state.replaced].map(([n, r]) => [n, r.bytes]));
  // The image's first 143,360 bytes as patched: what the strip, the
  // verdict and the comparison are worked out from.
  const patchedhead = () => (state.replaced.size === 0 ? state.image.bytes : patchedimage(state.image.bytes, replacedbytes()).bytes);

  // Shows two tracks one under the other, titled, their differing bytes
  // marked, each mark saying what the other side holds there (names: who
  // holds the other side's bytes, for each side), and the line saying
  // where they differ (same: the line when they don't).
  function drawsides(left, right, titled, names, same) {
    sides.hidden = false;
    strip.dumpshown(false);
    const words = sectorwords(left, right);
    sidesline.textContent = words === null ? same : `${words} The bytes that differ are marked, underlined and in bold.`;
    const marked = new Set(differences(left, right));
    [left, right].forEach((bytes, side) => {
      titles[side].textContent = titled[side];
      const otherbytes = side === 0 ? right : left;
      markeddump(panes[side], bytes, otherbytes, marked, width(), (offsets) => `differs: ${names[side]} holds ${offsets.map((at) => hex2(otherbytes[at])).join(' ')}`);
    });
    // The first byte that differs, on screen.
    panes[0].querySelector('mark')?.scrollIntoView({ block: 'center', inline: 'nearest' });
  }

  // The tracks that differ between the image, as patched, and the other.
  function differing() {
    const differ = [];
    for (let n = 0; n < trackcount; ++n) if (!samebytes(lefttrack(n), trackbytes(state.other.bytes, n))) differ.push(n);
    return differ;
  }

  // What "Compare with" holds, in words; the strip's names and marks.
  function showcomparison() {
    look.replaceChildren();
    stop.hidden = state.other === null;
    const differ = comparing() ? differing() : null;
    const differs = new Set(differ ?? []);
    const head = state.image === null ? null : patchedhead();
    strip.marks(head, (n) => [...(state.replaced.has(n) ? ['replaced'] : []), ...(differ === null ? [] : [differs.has(n) ? 'differs' : 'same'])]);
    const keys = [];
    if (differ !== null) keys.push('≠ differs', '= same');
    if (state.replaced.size > 0) keys.push('* replaced');
    legend.hidden = keys.length === 0 || state.image === null;
    legend.textContent = `Marks: ${keys.join(', ')}.`;
    undoall.hidden = state.replaced.size < 2;
    save.hidden = state.replaced.size === 0;
    useall.hidden = differ === null || differ.length === 0;
    if (!useall.hidden) useall.textContent = `Use every differing track from ${state.other.name}`;
    const { other } = state;
    if (other === null) return;
    if (other.shelf !== undefined) {
      say(look, other.shelf);
    } else if (other.several !== undefined) {
      say(look, other.several, true);
    } else if (other.broken) {
      say(look, other.broken, true);
    } else if (other.bytes === null) {
      say(look, `${other.name} can't be read: choose it again.`, true);
    } else if (state.image === null) {
      say(look, `To compare ${nameof(other)} with another image, choose one image under "Disk image" too.`);
    } else {
      say(look, differwords(differ));
      const swapped = swaps(Array.from({ length: trackcount }, (_, n) => lefttrack(n)), Array.from({ length: trackcount }, (_, n) => trackbytes(other.bytes, n)), other.name);
      for (const line of swapped) say(look, line);
      const patched = state.replaced.size === 0 ? '' : ` (${tracknames(replacednumbers())} replaced)`;
      const as = state.replaced.size === 0 ? '' : 'as patched, ';
      const size = state.replaced.size === 0 ? state.image.size : Math.max(state.image.size, head.length);
      const looks = trailer(state.image.size, state.image.bytes, other.bytes);
      say(look, `Disk image, ${nameof(state.image)}${patched}: ${as}${verdict(size, head)}${looks === '' ? '' : ` ${looks}`}`);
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
    undo.textContent = `Undo track ${two(n)}`;
    let right = null;
    let titled = null;
    const left = lefttrack(n);
    if (comparing()) {
      right = trackbytes(state.other.bytes, n);
      titled = [`Track ${two(n)} of ${state.image.name}${replaced ? `, now ${replaced.from}` : ''}`, `Track ${two(n)} of ${state.other.name}, the image compared with`];
    } else if (replaced) {
      right = trackbytes(state.image.bytes, n);
      titled = [`Track ${two(n)} as replaced: ${replaced.from}`, `Track ${two(n)} as it is in ${state.image.name}`];
    }
    usetrack.hidden = !comparing() || samebytes(left, right);
    if (!usetrack.hidden) usetrack.textContent = `Use track ${two(n)} from ${state.other.name}`;
    if (right === null) {
      sides.hidden = true;
      strip.dumpshown(true);
      // Emptied, not only hidden: a browser may keep what is hidden in its
      // accessibility tree, and grow slow with thousands of lines there.
      for (const pane of panes) pane.replaceChildren();
      return;
    }
    const names = [comparing() ? state.other.name : replaced.from, state.image.name];
    drawsides(left, right, titled, names, `Track ${two(n)} is the same on both sides.`);
  }

  function refresh() {
    showcomparison();
    showtrack();
  }

  function clearpatchwords() {
    patchalert.replaceChildren();
    withdraw(patchstatus);
  }

  // Puts bytes in the place of track n, from (the words for where they
  // came from): the image's own track again when they are the same.
  function put(n, bytes, from) {
    if (samebytes(bytes, trackbytes(state.image.bytes, n))) state.replaced.delete(n);
    else state.replaced.set(n, { bytes, from });
    state.saved = false;
  }

  // Puts what file holds for track n in its place: a track file, an
  // image's track, a zip's entry for it; refused, in words, otherwise.
  async function replace(n, file) {
    clearpatchwords();
    const image = state.image;
    const taken = trackfrom(n, await readtracks(file, n));
    if (image !== state.image) return;
    if (taken.refused !== undefined) {
      refuse(taken.refused);
      return;
    }
    put(n, taken.bytes, taken.from);
    withdraw(patchstatus, replacedwords(n, taken.from, image.name, { same: !state.replaced.has(n) }));
    refresh();
  }

  // Takes tracks (numbers) from the image compared with.
  function usefromother(tracks) {
    clearpatchwords();
    for (const n of tracks) put(n, trackbytes(state.other.bytes, n), trackof(n, state.other.name));
    withdraw(patchstatus, replacedwords(tracks, trackof(tracks, state.other.name), state.image.name));
    refresh();
  }

  function restore(tracks, all = false) {
    for (const n of tracks) state.replaced.delete(n);
    state.saved = state.replaced.size === 0;
    clearpatchwords();
    withdraw(patchstatus, replacedwords(tracks, null, state.image.name, { all }));
    refresh();
    replaceinput.focus();
  }

  async function savepatched() {
    clearpatchwords();
    const image = state.image;
    const whole = await image.whole();
    if (image !== state.image) return;
    if (whole === null) {
      refuse(`${image.name} could not be read again to save it: choose it again. Nothing was saved.`);
      return;
    }
    const saved = patchedimage(whole, replacedbytes(), image.name);
    offer(patchstatus, saved.bytes, patchedname(image.name), saved.sentence);
    state.saved = true;
  }

  async function choose(files) {
    const reading = ++state.reading;
    if (files.length === 0) {
      state.other = null;
      state.others = null;
      shelf.show(null);
      refresh();
      return;
    }
    const images = await read(Array.from(files, (file) => ({ file, size: file.size })));
    if (reading !== state.reading) return;
    state.others = images.length === 1 ? null : images;
    state.other = images.length === 1 ? images[0] : shelved();
    refresh();
  }
  // Several images under "Compare with": the table of every dump, the Disk
  // image first; none without one image under "Disk image".
  function shelved() {
    if (state.others === null) {
      shelf.show(null);
      return state.other;
    }
    if (state.image === null) {
      shelf.show(null);
      return { several: 'Choose one image under Disk image and the others under Compare with.' };
    }
    return shelf.show([state.image, ...state.others]);
  }
  const choosing = (files) =>
    choose(files).catch((error) => {
      state.other = { broken: `${files[0]?.name ?? 'The file'} could not be compared (${error.message}): choose it again.` };
      refresh();
    });

  input.addEventListener('change', () => choosing(input.files));
  stop.addEventListener('click', () => {
    input.value = '';
    ++state.reading;
    state.other = null;
    state.others = null;
    shelf.show(null);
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
  usetrack.addEventListener('click', () => usefromother([state.shown]));
  useall.addEventListener('click', () => usefromother(differing()));
  undo.addEventListener('click', () => restore([state.shown]));
  undoall.addEventListener('click', () => restore(replacednumbers(), true));
  save.addEventListener('click', () => savepatched());
  // Both dumps scroll together, line for line and column for column.
  panes.forEach((pane, side) => {
    pane.addEventListener('scroll', () => {
      panes[1 - side].scrollTop = pane.scrollTop;
      panes[1 - side].scrollLeft = pane.scrollLeft;
    });
  });
  narrow.addEventListener('change', showtrack);
  // A file the browser put back in the box (Firefox does, on a reload) is
  // the one to compare with.
  if (input.files.length > 0) choosing(input.files);
  else
    addEventListener('load', () => {
      if (input.files.length > 0 && state.reading === 0) choosing(input.files);
    });

  return {
    image(image) {
      state.image = image;
      state.replaced.clear();
      state.saved = true;
      state.shown = -1;
      if (state.others !== null) state.other = shelved();
      clearpatchwords();
      refresh();
    },
    // Track n of dump (one of the shelf's) beside common, the dump holding
    // the most common version of it (null where every dump has it blank).
    showdump(n, dump, common) {
      state.shown = -1;
      clearpatchwords();
      patch.hidden = true;
      const titled = [`Track ${two(n)} of ${dump.name}`, common === null ? `Track ${two(n)}, blank in every dump` : `Track ${two(n)} as most dumps hold it, in ${common.name}`];
      const right = trackbytes(common?.bytes ?? new Uint8Array(), n);
      drawsides(trackbytes(dump.bytes, n), right, titled, ['the most common version', dump.name], `Track ${two(n)} of ${dump.name} is the most common version.`);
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
        refuse(`Drop one file on a track's button to replace that track; ${files.length} were dropped, and track ${two(n)} is left as it was.`);
        return;
      }
      replace(n, files[0]);
    },
    // Files dropped on "Compare with".
    compare(files) {
      input.files = files;
      choosing(files);
    },
    // Whether tracks are replaced and not saved since.
    unsaved: () => state.replaced.size > 0 && !state.saved,
  };
}
