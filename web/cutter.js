// The cutter: trakcut.wasm run on one image, through a WASI shim, in a
// folder held in memory, and what it made: the 35 tracks it wrote, or its
// own line and the plain words for why it refused, worked out from what the
// page gave it and what it asked for. No DOM: given the compiled module, it
// runs in Node as in the page.
import { ConsoleStdout, File, OpenFile, PreopenDirectory, WASI, wasi as defs } from '@bjorn3/browser_wasi_shim';
import { prefixfault } from './names.js';
import { trackcount } from './tracks.js';
import { plain } from './words.js';

const utf8 = new TextEncoder();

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

// The folder the tool runs in, noting each name it asks for and whether
// the image opened, so that the page knows which step failed.
class WatchedFolder extends PreopenDirectory {
  constructor(contents, image) {
    super('.', contents);
    this.image = image;
    this.asked = [];
    this.imageopened = false;
  }
  path_open(dirflags, path, ...rest) {
    const opened = super.path_open(dirflags, path, ...rest);
    if (path === this.image && opened.fd_obj !== null && this.asked.length === 0) this.imageopened = true;
    this.asked.push(path);
    return opened;
  }
  path_filestat_get(flags, path) {
    this.asked.push(path);
    return super.path_filestat_get(flags, path);
  }
}

// Runs the tool (module, a compiled WebAssembly.Module) with args in
// folder; its exit status and what it wrote to standard error.
async function run(module, args, folder) {
  let err = '';
  const decoder = new TextDecoder();
  const fds = [
    new OpenFile(new File([])),
    new ConsoleStdout(() => {}),
    new ConsoleStdout((bytes) => {
      err += decoder.decode(bytes, { stream: true });
    }),
    folder,
  ];
  const wasi = new WASI(['trakcut', ...args], [], fds, { debug: false });
  // The shim counts an argument's size in UTF-16 units, not the UTF-8 bytes
  // it then writes: count them right, or a name outside ASCII overruns.
  wasi.wasiImport.args_sizes_get = (argc, size) => {
    const view = new DataView(wasi.inst.exports.memory.buffer);
    view.setUint32(argc, wasi.args.length, true);
    const bytes = wasi.args.reduce((n, a) => n + utf8.encode(a).length + 1, 0);
    view.setUint32(size, bytes, true);
    return 0;
  };
  const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
  const code = wasi.start(instance);
  return { code, err: err.trimEnd() };
}

// Why the prefix can't be used, in plain words, or null.
export function prefixrefusal(prefix, image, batch) {
  const fault = prefixfault(prefix);
  if (fault === null) return null;
  if (fault.reserved !== undefined) return batch ? plain.reservedinbatch(image.name, fault.reserved) : plain.reserved(fault.reserved);
  return batch ? plain.endsininbatch(image.name, fault.endsin) : plain.endsin(fault.endsin);
}

// Why the tool refused, from what the page gave it and what it asked for.
function whyrefused(image, folder, batch) {
  if (image === null) return plain.nothing();
  if (image.bytes === null) return image.notafile ? plain.notafile(image.name) : plain.unreadable(image.name);
  if (!folder.imageopened) return plain.unopenable(image.name);
  const itself = folder.asked.slice(1).find((path) => path === image.name);
  if (itself !== undefined) return batch ? plain.itselfinbatch(image.name) : plain.itself(itself);
  return plain.wentwrong(image.name);
}

// Cuts one image ({name, bytes}, bytes null when unreadable; null for
// none) with prefix, through module() (a promise of the compiled tool,
// made when first asked): {tracks}, the [name, bytes] pairs the tool wrote
// in name order, or {said, plain}, why not.
export async function cutimage(module, image, prefix, batch) {
  if (image?.broken) return { plain: image.broken };
  if (image !== null) {
    const refusal = prefixrefusal(prefix, image, batch);
    if (refusal !== null) return { plain: refusal };
  }
  if (typeof WebAssembly === 'undefined') return { said: 'trakcut: WebAssembly is not defined', plain: plain.nowebassembly() };
  const contents = new Map();
  let imagefile = null;
  if (image !== null) {
    imagefile = image.bytes === null ? new Unreadable([], { readonly: true }) : new File(image.bytes, { readonly: true });
    contents.set(image.name, imagefile);
  }
  const folder = new WatchedFolder(contents, image?.name);
  const result = await run(await module(), [image?.name ?? '', prefix], folder);
  if (result.code !== 0) return { said: result.err || `trakcut: exit status ${result.code}`, plain: whyrefused(image, folder, batch) };
  const tracks = [...folder.dir.contents]
    .filter(([, file]) => file !== imagefile && file instanceof File)
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
    .map(([name, file]) => [name, file.data]);
  if (tracks.length !== trackcount) return { plain: plain.wentwrong(image.name) };
  return { tracks };
}
