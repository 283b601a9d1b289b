// A shelf of dumps of one disk: the Disk image and the images chosen under
// "Compare with", in a table named "Tracks of every dump", a row a dump
// and a column a track, each cell the track's version among the dumps by
// letter (A the most common); the dumps that are the same, named; and
// "Merge into one image", which saves each track from the version most
// dumps hold, or from the one a person chose in the table. The table is a
// grid: one Tab stop, the arrows move by cell, and a cell chosen shows that
// track beside the most common version. Owns #shelf and all inside it.
import { offer, withdraw } from './download.js';
import { two } from './tracks.js';
import { cellname, groupwords, merge, rowname, versions } from './versions.js';

// Wires the shelf. onshow(n, dump, common) shows track n of dump beside
// common, the most common version's bytes, or (n -1) hides it.
export function dumpshelf({ onshow }) {
  const box = document.getElementById('shelf');
  const state = { dumps: null, table: null, chosen: new Map(), cells: [] };

  function choose(row, n) {
    const { table, dumps } = state;
    state.chosen.set(n, row);
    drawchoices();
    const common = table.tracks[n].common;
    onshow(n, dumps[row], common === null ? null : dumps[common]);
  }

  function drawchoices() {
    state.cells.forEach((row, r) =>
      row.forEach((cell, n) => {
        cell.setAttribute('aria-selected', String(state.chosen.get(n) === r));
      }),
    );
  }

  function focuson(r, n) {
    const rows = state.cells.length;
    const row = Math.max(0, Math.min(rows - 1, r));
    const col = Math.max(0, Math.min(state.cells[row].length - 1, n));
    for (const line of state.cells) for (const cell of line) cell.tabIndex = -1;
    state.cells[row][col].tabIndex = 0;
    state.cells[row][col].focus();
  }

  function draw() {
    const { dumps, table } = state;
    const grid = document.createElement('table');
    grid.setAttribute('role', 'grid');
    grid.setAttribute('aria-label', 'Tracks of every dump');
    const headrow = document.createElement('tr');
    const corner = document.createElement('th');
    corner.textContent = 'Dump';
    headrow.append(corner);
    for (let n = 0; n < table.tracks.length; ++n) {
      const th = document.createElement('th');
      th.setAttribute('scope', 'col');
      th.textContent = two(n);
      headrow.append(th);
    }
    grid.append(headrow);
    state.cells = dumps.map((dump, r) => {
      const tr = document.createElement('tr');
      const th = document.createElement('th');
      th.setAttribute('scope', 'row');
      th.textContent = rowname(dump.name, table.rows[r].differ);
      tr.append(th);
      const cells = table.tracks.map((track, n) => {
        const td = document.createElement('td');
        const { letter, count } = track.cells[r];
        td.textContent = letter ?? '·';
        if (letter !== 'A') td.className = 'other';
        td.setAttribute('aria-label', cellname(dump.name, n, letter, count, dumps.length));
        td.tabIndex = r === 0 && n === 0 ? 0 : -1;
        td.addEventListener('click', () => {
          focuson(r, n);
          choose(r, n);
        });
        tr.append(td);
        return td;
      });
      grid.append(tr);
      return cells;
    });
    grid.addEventListener('keydown', (event) => {
      const r = state.cells.findIndex((row) => row.includes(document.activeElement));
      if (r < 0) return;
      const n = state.cells[r].indexOf(document.activeElement);
      const moves = { ArrowRight: [r, n + 1], ArrowLeft: [r, n - 1], ArrowDown: [r + 1, n], ArrowUp: [r - 1, n], Home: [r, 0], End: [r, state.cells[r].length - 1] };
      if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        choose(r, n);
        return;
      }
      if (moves[event.key] === undefined) return;
      event.preventDefault();
      focuson(...moves[event.key]);
    });
    const lines = groupwords(dumps, table.groups).map((sentence) => {
      const p = document.createElement('p');
      p.textContent = sentence;
      return p;
    });
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = 'Merge into one image';
    const status = document.createElement('p');
    status.setAttribute('role', 'status');
    button.addEventListener('click', () => savemerged(status));
    const scroller = document.createElement('div');
    scroller.className = 'shelf';
    scroller.append(grid);
    box.replaceChildren(scroller, ...lines, button, status);
    drawchoices();
  }

  async function savemerged(status) {
    const whole = await state.dumps[0].whole();
    if (whole === null) {
      withdraw(status, `${state.dumps[0].name} could not be read again to merge it: choose it again. Nothing was saved.`);
      return;
    }
    const dumps = state.dumps.map((dump, i) => (i === 0 ? { ...dump, bytes: whole } : dump));
    // The table was made from the same first 143,360 bytes: not again.
    const merged = merge(dumps, state.chosen, state.table);
    if (merged.tied !== undefined) withdraw(status, merged.sentence);
    else offer(status, merged.bytes, merged.name, merged.sentence);
  }

  return {
    // Shows the table of dumps (the Disk image first, then the others in
    // the order chosen), or hides it for null; what "Compare with" is to
    // say of them.
    show(dumps) {
      state.dumps = dumps;
      state.chosen = new Map();
      box.hidden = dumps === null;
      if (dumps === null) {
        box.replaceChildren();
        return null;
      }
      const bad = dumps.find((d) => d.broken || d.bytes === null);
      if (bad !== undefined) {
        box.hidden = true;
        box.replaceChildren();
        return { broken: bad.broken ?? `${bad.name} can't be read: choose it again.` };
      }
      state.table = versions(dumps);
      draw();
      return { shelf: `${dumps.length} dumps, compared track by track in the table below.` };
    },
  };
}
