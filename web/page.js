// The page's script: the cut and join forms, what is said of the chosen
// images, and drops on the page. It runs trakcut.wasm in the page on the
// first 143,360 bytes of each chosen image (cutter.js) and offers the 35
// split files it writes as one zip (one zip of folders for several
// images). Before the cut it shows what each image is: its size and what
// that means, and for one image its tracks (strip.js), set against
// another image and mended (compare.js). The second form joins 35 split
// files (or the zip this page made) back into an image (join.js). The
// build puts the module in as base64, as TRAKCUT_WASM.
//
// Owns the cut form (#cut, #image, #prefix, #names), what is said of the
// images (#look), the cut's words (#alert, #status) and the join form
// (#join, #parts, #joinalert, #joinstatus).
import { comparer } from './compare.js';
import { cutimage, prefixrefusal } from './cutter.js';
import { offer, offered, withdraw } from './download.js';
import { imagesof, trackfile } from './images.js';
import { joined } from './join.js';
import { trailer } from './mend.js';
import { defaultprefix, prefixof, splitname } from './names.js';
import { dumpshelf } from './shelf.js';
import { trackstrip } from './strip.js';
import { imagebytes, isblank, trackcount } from './tracks.js';
import { plain, verdict } from './words.js';
import { batchzip, trackzip } from './zips.js';

/* global TRAKCUT_WASM */

const $ = (id) => document.getElementById(id);
const cutform = $('cut');
const imageinput = $('image');
const prefixinput = $('prefix');
const cutbutton = cutform.querySelector('button[type=submit]');
const look = $('look');
const names = $('names');
const alert = $('alert');
const status = $('status');
const joinform = $('join');
const partsinput = $('parts');
const joinbutton = joinform.querySelector('button[type=submit]');
const joinalert = $('joinalert');
const joinstatus = $('joinstatus');

// The files as chosen, each with the size noted when it was chosen, and
// the images read from them (a zip gives the files inside).
const chosen = { files: [], images: [], generation: 0, list: null };

let compiled = null;
function module() {
  if (compiled === null) {
    const bytes = Uint8Array.from(atob(TRAKCUT_WASM), (c) => c.charCodeAt(0));
    compiled = WebAssembly.compile(bytes);
  }
  return compiled;
}

// The strip of the one image chosen, and its comparing and mending.
const strip = trackstrip({
  onshow: (n) => compare.show(n),
  ondrop: (n, files) => compare.dropped(n, files),
});
const shelf = dumpshelf({ onshow: (n, dump, common) => compare.showdump(n, dump, common) });
const compare = comparer({
  read: async (files) => {
    const read = await imagesof(files);
    if (read.refused !== undefined) return [{ name: files[0]?.file.name ?? 'The files', size: 0, broken: read.refused }];
    return read.images;
  },
  readtracks: trackfile,
  verdict,
  strip,
  shelf,
});

// A refusal: the plain sentence, and beneath it, folded away, the
// cutter's own line as it said it.
function sayfailure(box, said, sentence) {
  const line = document.createElement('p');
  line.className = 'plain';
  line.textContent = sentence;
  box.append(line);
  if (said !== undefined) {
    const details = document.createElement('details');
    const summary = document.createElement('summary');
    summary.textContent = 'What the cutter said';
    const own = document.createElement('p');
    own.className = 'said';
    own.textContent = said;
    details.append(summary, own);
    box.append(details);
  }
}

function clearcut() {
  alert.replaceChildren();
  withdraw(status);
}

// The names line: the names the prefix gives, quoted so that a space in
// them shows, or why the prefix can't be used.
function shownames() {
  const several = chosen.images.length > 1;
  prefixinput.disabled = several;
  // Names in the face of names; a sentence in the text's.
  names.classList.toggle('names', !several);
  if (several) {
    names.textContent = 'With several images the prefix does not apply: each image gets its own, from its name, and its tracks go in a folder of that name.';
  } else if (chosen.files.length === 0 && prefixinput.value === '') {
    names.textContent = '';
  } else {
    const prefix = prefixof(prefixinput.value);
    const refusal = prefixrefusal(prefixinput.value, null, false);
    names.textContent = refusal ?? `Makes "${splitname(prefix, 0)}", "${splitname(prefix, 1)}", … "${splitname(prefix, trackcount - 1)}"`;
  }
}

// What each chosen image is, before the cut.
function showlook({ images, notes, refused }) {
  const about = (image) => {
    if (image.broken) return image.broken;
    if (image.bytes === null) return image.notafile ? plain.notafile(image.name) : plain.unreadable(image.name);
    const unchecked = image.checked === false ? plain.unchecked() : '';
    return [verdict(image.size, image.bytes), trailer(image.size, image.bytes), unchecked].filter(Boolean).join(' ');
  };
  const lines = notes.map((note) => {
    const line = document.createElement('p');
    line.textContent = note;
    return line;
  });
  if (images.length === 1) {
    const [image] = images;
    const line = document.createElement('p');
    line.textContent = `${image.from ? `${image.from} holds ${image.name}: ` : ''}${about(image)}`;
    if (image.broken || image.bytes === null || trailer(image.size, image.bytes) !== '') line.className = 'warn';
    look.replaceChildren(line, ...lines);
    const one = !image.broken && image.bytes !== null ? image : null;
    strip.draw(one?.bytes ?? null);
    compare.image(one);
  } else if (images.length > 1) {
    const list = document.createElement('ul');
    for (const image of images) {
      const item = document.createElement('li');
      item.textContent = `${image.from ? `${image.from}: ` : ''}${image.name}: ${about(image)}`;
      list.append(item);
    }
    const head = document.createElement('p');
    head.textContent = `${images.length} images, cut into one tracks.zip:`;
    look.replaceChildren(head, list, ...lines);
  } else if (refused !== undefined) {
    const line = document.createElement('p');
    line.textContent = refused;
    line.className = 'warn';
    look.replaceChildren(line);
  } else {
    look.replaceChildren(...lines);
  }
}

// The chosen files, kept so that the box can be given them back.
function keep(files) {
  const data = new DataTransfer();
  for (const file of files) data.items.add(file);
  chosen.list = data.files;
}

// The page's own alert, for what it did not foresee.
const sayunforeseen = (error) => unforeseen(alert, error);
const choosing = (files) => choose(files).catch(sayunforeseen);

async function choose(files) {
  const generation = ++chosen.generation;
  chosen.files = Array.from(files, (file) => ({ file, size: file.size }));
  chosen.images = [];
  keep(files);
  clearcut();
  look.replaceChildren();
  strip.draw(null);
  compare.image(null);
  const read = await imagesof(chosen.files);
  if (generation !== chosen.generation) return;
  chosen.images = read.images;
  if (read.images.length === 1) prefixinput.value = defaultprefix(read.images[0].name);
  showlook(read);
  shownames();
}

// Something the page did not foresee: said in plain words, with what the
// browser said beside it, rather than left to the console.
function unforeseen(box, error, name) {
  sayfailure(box, `trakcut: ${error?.message ?? error}`, plain.wentwrong(name || 'the image'));
}

async function cut(prefix) {
  clearcut();
  const generation = chosen.generation;
  // Read again: the file may have gone or changed since it was chosen.
  const read = chosen.files.length === 0 ? { images: [null] } : await imagesof(chosen.files);
  if (generation !== chosen.generation) return;
  if (read.refused !== undefined) {
    sayfailure(alert, undefined, read.refused);
    alert.focus();
    return;
  }
  const { images } = read;
  const batch = images.length > 1;
  const results = [];
  for (const image of images) results.push({ image, ...(await cutimage(module, image, batch ? defaultprefix(image.name) : prefix, batch)) });
  if (generation !== chosen.generation) return;
  const failed = results.filter((r) => r.tracks === undefined);
  for (const r of failed) sayfailure(alert, r.said, r.plain);
  const good = results.filter((r) => r.tracks !== undefined);
  if (good.length === 0) {
    alert.focus();
    return;
  }
  if (!batch) {
    const zip = trackzip(prefix, good[0].tracks);
    const verdictnote = images[0].size === imagebytes && !isblank(images[0].bytes) ? '' : ` ${verdict(images[0].size, images[0].bytes)}`;
    offer(status, zip.bytes, zip.name, `${trackcount} tracks cut into ${zip.name}.${verdictnote}`);
    return;
  }
  const zip = batchzip(good);
  const left = failed.length === 0 ? '' : ` ${failed.length} of ${images.length} left out, as said above.`;
  const each = good.length === 1 ? 'of 1 image' : `of each of ${good.length} images`;
  offer(status, zip.bytes, zip.name, `${trackcount} tracks ${each} cut into ${zip.name}.${left}${zip.note ? ` ${zip.note}` : ''}`);
}

imageinput.addEventListener('change', () => {
  // A choice of nothing is a chooser given up: the box keeps what it had;
  // so does a choice the person takes back, to keep replaced tracks.
  if ((imageinput.files.length === 0 || !keepreplaced()) && chosen.list !== null) {
    imageinput.files = chosen.list;
    return;
  }
  choosing(imageinput.files);
});
// Emptied as the chooser opens, so that choosing the same file again is a
// choice too (the file may have changed); given back if the chooser is
// given up.
imageinput.addEventListener('click', () => {
  imageinput.value = '';
});
imageinput.addEventListener('cancel', () => {
  if (chosen.list !== null) imageinput.files = chosen.list;
});
prefixinput.addEventListener('input', () => {
  // The zip offered was cut with the old prefix.
  if (offered(status)) clearcut();
  shownames();
});

let cutting = false;
// A double click is one cut, even when the first cut is over by the second.
cutbutton.addEventListener('click', (event) => {
  if (event.detail > 1) event.preventDefault();
});
cutform.addEventListener('submit', (event) => {
  event.preventDefault();
  if (cutting) return;
  cutting = true;
  cutbutton.disabled = true;
  cut(prefixinput.value)
    .catch(sayunforeseen)
    .finally(() => {
      cutting = false;
      cutbutton.disabled = false;
    });
});

let joining = false;
joinbutton.addEventListener('click', (event) => {
  if (event.detail > 1) event.preventDefault();
});
partsinput.addEventListener('change', () => {
  joinalert.replaceChildren();
  withdraw(joinstatus);
});
joinform.addEventListener('submit', (event) => {
  event.preventDefault();
  if (joining) return;
  joining = true;
  joinbutton.disabled = true;
  joinalert.replaceChildren();
  withdraw(joinstatus);
  joined(Array.from(partsinput.files))
    .then((result) => {
      if (result.wrong) {
        for (const line of result.wrong) sayfailure(joinalert, undefined, line);
        joinalert.focus();
      } else {
        offer(joinstatus, result.bytes, result.name, result.done);
      }
    })
    .catch(() => {
      sayfailure(joinalert, undefined, plain.joinwentwrong());
      joinalert.focus();
    })
    .finally(() => {
      joining = false;
      joinbutton.disabled = false;
    });
});

// The files under a dropped folder, read through the browser's entries,
// in name order.
async function filesunder(entry) {
  if (entry.isFile) return [await new Promise((done, fail) => entry.file(done, fail))];
  const reader = entry.createReader();
  const children = [];
  for (;;) {
    const batch = await new Promise((done, fail) => reader.readEntries(done, fail));
    if (batch.length === 0) break;
    children.push(...batch);
  }
  children.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  return (await Promise.all(children.map(filesunder))).flat();
}

// The files dropped: a folder is taken as the files inside it.
async function dropped(data) {
  const entries = Array.from(data.items ?? [], (item) => item.webkitGetAsEntry?.() ?? null);
  if (!entries.some((entry) => entry?.isDirectory)) return data.files;
  const files = (await Promise.all(entries.filter(Boolean).map(filesunder))).flat();
  const list = new DataTransfer();
  for (const file of files) list.items.add(file);
  return list.files;
}

// Files dropped on the page are the images, wherever they fall, until
// tracks are replaced: then only on a control that says what it takes
// ("Disk image", "Compare with", a track's button, which takes its own),
// so that a drop beside one never throws the replacements away; and
// choosing another image while they are unsaved asks first. Only a drag of
// files lights the outline, and it goes out soon after the drag stops
// passing over the page, however the drag ends.
const on = (event, id) => event.target.closest?.(`#${id}, label[for=${id}]`) != null;
const keepreplaced = () => !compare.unsaved() || confirm('Tracks of this image are replaced and not saved. Choose another image, and lose them?');
let dragging = 0;
const dragoff = () => document.body.classList.remove('drop');
document.addEventListener('dragover', (event) => {
  if (!event.dataTransfer?.types.includes('Files')) return;
  event.preventDefault();
  document.body.classList.add('drop');
  clearTimeout(dragging);
  dragging = setTimeout(dragoff, 300);
});
document.addEventListener('dragleave', (event) => {
  if (event.relatedTarget === null) dragoff();
});
document.addEventListener('drop', (event) => {
  if (!event.dataTransfer?.types.includes('Files')) return;
  event.preventDefault();
  dragoff();
  const target = on(event, 'compare') ? 'compare' : on(event, 'image') || !compare.unsaved() ? 'image' : null;
  if (target === null) {
    alert.replaceChildren();
    sayfailure(alert, undefined, plain.dropwhere());
    return;
  }
  // The entries must be asked for before the handler returns.
  dropped(event.dataTransfer)
    .then((files) => {
      if (files.length === 0) return;
      if (target === 'compare') return compare.compare(files);
      if (!keepreplaced()) return;
      imageinput.files = files;
      return choose(files);
    })
    .catch(sayunforeseen);
});

// A file the browser put back in the box (Firefox does, on a reload) is
// the one chosen.
if (imageinput.files.length > 0) choosing(imageinput.files);
else
  window.addEventListener('load', () => {
    if (imageinput.files.length > 0 && chosen.generation === 0) choosing(imageinput.files);
  });

shownames();
