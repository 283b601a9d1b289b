// The strip of an image's 35 tracks and the dump of the track chosen. The
// strip is one Tab stop, with the arrow keys, Home and End inside it (a
// toolbar); a button shows its track's bytes as hexdump -C does. Owns the
// track view (#tracks), the strip (#strip) and the dump (#dump); what
// others say of a track (differs, replaced) they hand to marks().
import { count, hexdump, isblank, trackbytes, trackcount, tracksize, two } from './tracks.js';

// The strip's buttons sit in rows of this many: the up and down arrows
// move by a row.
const striprow = 7;

// Wires the strip. onshow(n) is called when track n is chosen; ondrop(n,
// files) when files are dropped on track n's button.
export function trackstrip({ onshow, ondrop }) {
  const $ = (id) => document.getElementById(id);
  const view = $('tracks');
  const strip = $('strip');
  const dump = $('dump');
  const state = { cells: [], bytes: null };

  const focuson = (cell) => {
    for (const other of state.cells) other.tabIndex = other === cell ? 0 : -1;
    cell.focus();
  };
  function choose(n) {
    const { cells } = state;
    for (const other of cells) other.setAttribute('aria-pressed', String(other === cells[n]));
    for (const other of cells) other.tabIndex = other === cells[n] ? 0 : -1;
    dump.setAttribute('aria-label', `Track ${two(n)}, bytes ${count.format(n * tracksize)} to ${count.format((n + 1) * tracksize - 1)} of the image`);
    dump.textContent = hexdump(trackbytes(state.bytes, n));
    dump.hidden = false;
    onshow(n);
  }

  strip.addEventListener('keydown', (event) => {
    const at = state.cells.indexOf(document.activeElement);
    if (at < 0) return;
    const to = { ArrowRight: at + 1, ArrowLeft: at - 1, ArrowDown: at + striprow, ArrowUp: at - striprow, Home: 0, End: trackcount - 1 }[event.key];
    if (to === undefined) return;
    event.preventDefault();
    focuson(state.cells[Math.max(0, Math.min(trackcount - 1, to))]);
  });
  // A file dropped on a track's button is that track's, not the page's.
  strip.addEventListener('drop', (event) => {
    const n = state.cells.indexOf(event.target.closest?.('button'));
    if (n < 0 || !event.dataTransfer?.types.includes('Files')) return;
    event.preventDefault();
    event.stopPropagation();
    document.body.classList.remove('drop');
    const files = event.dataTransfer.files;
    choose(n);
    ondrop(n, files);
  });

  return {
    // Shows the strip of bytes, an image's first 143,360, or hides it for
    // null.
    draw(bytes) {
      state.bytes = bytes;
      dump.hidden = true;
      dump.textContent = '';
      view.hidden = bytes === null;
      state.cells = [];
      if (bytes === null) {
        strip.replaceChildren();
        return;
      }
      for (let n = 0; n < trackcount; ++n) {
        const cell = document.createElement('button');
        cell.type = 'button';
        cell.textContent = two(n);
        cell.tabIndex = n === 0 ? 0 : -1;
        cell.setAttribute('aria-pressed', 'false');
        cell.addEventListener('click', () => choose(n));
        state.cells.push(cell);
      }
      strip.replaceChildren(...state.cells);
      this.marks(bytes, () => []);
    },
    // Each track's marks, as marksof(n) gives them: the words its name
    // adds, each also a class of its button ("differs", "same",
    // "replaced"); "blank" first for a track of bytes (the image as it
    // would be saved) that is blank.
    marks(bytes, marksof) {
      if (bytes === null) return;
      state.cells.forEach((cell, n) => {
        const blank = isblank(trackbytes(bytes, n));
        const marks = marksof(n);
        cell.setAttribute('aria-label', [`Track ${two(n)}`, ...(blank ? ['blank'] : []), ...marks].join(', '));
        cell.className = [...(blank ? ['blank'] : []), ...marks].join(' ');
      });
    },
    // Whether the strip's own dump of the track chosen shows: others may
    // show the track their way instead.
    dumpshown(shown) {
      dump.hidden = !shown || state.cells.every((cell) => cell.getAttribute('aria-pressed') !== 'true');
    },
  };
}
