// Runs a WASI command module under Node, the way a shell runs a program:
//
//   node --no-warnings wasi-run.mjs MODULE.wasm [ARGUMENT...]
//
// The current directory is the module's one preopened directory, ".", so
// relative names work and nothing outside it can be reached. Standard input,
// output and error are the process's own, and the module's exit status is
// the process's. TRAKCUT_FAULTS, where set, is in the module's environment,
// and /dev is preopened too: a fault plan's device kind opens /dev/null.
import { readFile } from 'node:fs/promises';
import { WASI } from 'node:wasi';

const [module, ...args] = process.argv.slice(2);
const env = {};
const preopens = { '.': process.cwd() };
if (process.env.TRAKCUT_FAULTS !== undefined) {
  env.TRAKCUT_FAULTS = process.env.TRAKCUT_FAULTS;
  preopens['/dev'] = '/dev';
}
const wasi = new WASI({
  version: 'preview1',
  args: ['trakcut', ...args],
  env,
  preopens,
  returnOnExit: true,
});
const compiled = await WebAssembly.compile(await readFile(module));
const instance = await WebAssembly.instantiate(compiled, {
  wasi_snapshot_preview1: wasi.wasiImport,
});
process.exitCode = wasi.start(instance);
