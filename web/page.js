// The page's script: runs trakcut.wasm in the page on the first 143,360
// bytes of the chosen image, in a folder held in memory, and offers the 35
// split files it writes as one zip. The build puts the module in as base64,
// as TRAKCUT_WASM.
import {
  ConsoleStdout,
  File,
  OpenFile,
  PreopenDirectory,
  WASI,
  wasi as defs,
} from '@bjorn3/browser_wasi_shim';
import { zipSync } from 'fflate';

/* global TRAKCUT_WASM */

const tracksize = 4096;
const trackcount = 35;
const imagebytes = tracksize * trackcount;
const maxprefix = 4;
const ending = '.p6';

const form = document.getElementById('cut');
const imageinput = document.getElementById('image');
const prefixinput = document.getElementById('prefix');
const names = document.getElementById('names');
const alert = document.getElementById('alert');
const status = document.getElementById('status');

const utf8 = new TextEncoder();

// The prefix the tool takes: at most four bytes of UTF-8, ending between
// whole characters.
function prefixof(text) {
  const bytes = utf8.encode(text);
  let length = Math.min(maxprefix, bytes.length);
  while (length > 0 && length < bytes.length && (bytes[length] & 0xc0) === 0x80)
    --length;
  return new TextDecoder().decode(bytes.subarray(0, length));
}

function splitname(prefix, n) {
  return prefix + String(n).padStart(2, '0') + ending;
}

function shownames() {
  const prefix = prefixof(prefixinput.value);
  names.textContent = `Makes ${splitname(prefix, 0)}, ${splitname(prefix, 1)}, … ${splitname(prefix, trackcount - 1)}`;
}

// An image the browser could not read: every read of it fails, so the tool
// says so in its own words.
class Unreadable extends File {
  path_open(oflags, rights, fdflags) {
    const opened = super.path_open(oflags, rights, fdflags);
    if (opened.fd_obj !== null)
      opened.fd_obj = new (class extends OpenFile {
        fd_read() {
          return { ret: defs.ERRNO_IO, data: new Uint8Array() };
        }
      })(this);
    return opened;
  }
}

let compiled = null;
function module() {
  if (compiled === null) {
    const bytes = Uint8Array.from(atob(TRAKCUT_WASM), (c) => c.charCodeAt(0));
    compiled = WebAssembly.compile(bytes);
  }
  return compiled;
}

// Runs the tool with args in a folder holding files; its exit status and
// what it wrote to standard error.
async function run(args, files) {
  let err = '';
  const decoder = new TextDecoder();
  const folder = new PreopenDirectory('.', files);
  const fds = [
    new OpenFile(new File([])),
    new ConsoleStdout(() => {}),
    new ConsoleStdout((bytes) => {
      err += decoder.decode(bytes, { stream: true });
    }),
    folder,
  ];
  const wasi = new WASI(['trakcut', ...args], [], fds);
  // The shim counts an argument's size in UTF-16 units, not the UTF-8 bytes
  // it then writes: count them right, or a name outside ASCII overruns.
  wasi.wasiImport.args_sizes_get = (count, size) => {
    const view = new DataView(wasi.inst.exports.memory.buffer);
    view.setUint32(count, wasi.args.length, true);
    const bytes = wasi.args.reduce((n, a) => n + utf8.encode(a).length + 1, 0);
    view.setUint32(size, bytes, true);
    return 0;
  };
  const instance = await WebAssembly.instantiate(await module(), {
    wasi_snapshot_preview1: wasi.wasiImport,
  });
  const code = wasi.start(instance);
  return { code, err: err.trimEnd(), folder: folder.dir.contents };
}

let offered = null;

function clear() {
  alert.textContent = '';
  status.textContent = '';
  if (offered !== null) URL.revokeObjectURL(offered);
  offered = null;
}

async function cut() {
  clear();
  const image = imageinput.files[0];
  const files = new Map();
  let dskfile = '';
  if (image !== undefined) {
    dskfile = image.name;
    try {
      // Only the bytes the tool reads: an image of gigabytes costs no more.
      const head = await image.slice(0, imagebytes).arrayBuffer();
      files.set(dskfile, new File(head, { readonly: true }));
    } catch {
      files.set(dskfile, new Unreadable([], { readonly: true }));
    }
  }
  const result = await run([dskfile, prefixinput.value], files);
  if (result.code !== 0) {
    alert.textContent = result.err || `trakcut: exit status ${result.code}`;
    return;
  }
  const prefix = prefixof(prefixinput.value);
  const tracks = {};
  for (let n = 0; n < trackcount; ++n) {
    const name = splitname(prefix, n);
    tracks[name] = result.folder.get(name).data;
  }
  const zipname = prefix === '' ? 'tracks.zip' : `${prefix}-tracks.zip`;
  const zip = zipSync(tracks);
  offered = URL.createObjectURL(new Blob([zip], { type: 'application/zip' }));
  const link = document.createElement('a');
  link.href = offered;
  link.download = zipname;
  link.textContent = `Save ${zipname} again`;
  status.replaceChildren(`${trackcount} tracks cut into ${zipname}. `, link);
  link.click();
}

imageinput.addEventListener('change', () => {
  const image = imageinput.files[0];
  if (image !== undefined) {
    const dot = image.name.indexOf('.');
    prefixinput.value = dot < 0 ? image.name : image.name.slice(0, dot);
  }
  clear();
  shownames();
});
prefixinput.addEventListener('input', shownames);
form.addEventListener('submit', (event) => {
  event.preventDefault();
  cut().catch((error) => {
    alert.textContent = `trakcut: ${error.message}`;
  });
});

// A file dropped anywhere on the page is the image.
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('drop');
});
document.addEventListener('dragleave', () => {
  document.body.classList.remove('drop');
});
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('drop');
  if (event.dataTransfer.files.length > 0) {
    imageinput.files = event.dataTransfer.files;
    imageinput.dispatchEvent(new Event('change'));
  }
});

shownames();
