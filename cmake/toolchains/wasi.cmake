# Build for WebAssembly (wasm32-wasi) with clang, Debian's wasi-libc and
# libc++ for wasm32, and lld (Debian 12's version 14 or 13's 19); binaryen's
# wasm-opt shrinks the module. The result, trakcut.wasm, runs under Node's
# WASI.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

find_program(CMAKE_CXX_COMPILER NAMES clang++ clang++-19 clang++-14 REQUIRED)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
find_program(TRAKCUT_WASM_LD NAMES wasm-ld wasm-ld-19 wasm-ld-14 REQUIRED)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=${TRAKCUT_WASM_LD}")
set(TRAKCUT_WASI ON)

find_program(TRAKCUT_WASM_OPT wasm-opt NO_CMAKE_FIND_ROOT_PATH)
