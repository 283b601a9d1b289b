# A native build also cross-builds the tool for Windows (with MinGW-w64), DOS
# (with GCC's -m16) and WebAssembly (with clang for wasm32-wasi), each in a
# build directory of its own, and runs the same suite against each under its
# emulator, Wine, DOSBox and Node's WASI, with the fault points built in for
# the sweep (these builds are never packaged). A target
# whose tools are missing is skipped, with the packages that enable it.
find_program(TRAKCUT_MINGW_CXX
  NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
find_program(TRAKCUT_WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(TRAKCUT_DOSBOX dosbox)
option(TRAKCUT_WINDOWS_SUITE "Also run the suite against a Windows build" ON)
option(TRAKCUT_DOS_SUITE "Also run the suite against a DOS build" ON)
option(TRAKCUT_WASM_SUITE "Also run the suite against a WebAssembly build" ON)

# cross_suite(NAME Title ON-OFF-OPTION toolchain build-type missing-packages
#   has-everything)
function(cross_suite name title enabled toolchain buildtype packages ready)
  set(why "")
  if(NOT ${enabled})
    set(why "this build runs without it on purpose (${enabled}=OFF); cmake --workflow --preset test runs it")
  elseif(NOT ${ready})
    set(why "install ${packages}, then configure again")
  endif()
  if(why STREQUAL "")
    include(ExternalProject)
    ExternalProject_Add(${name}
      SOURCE_DIR ${CMAKE_SOURCE_DIR}
      BINARY_DIR ${CMAKE_BINARY_DIR}/${name}
      CMAKE_ARGS --toolchain ${CMAKE_SOURCE_DIR}/cmake/toolchains/${toolchain}
        "-DCMAKE_BUILD_TYPE=${buildtype}" -DTRAKCUT_WERROR=${TRAKCUT_WERROR}
        -DTRAKCUT_FAULTS=ON -DTRAKCUT_TEST_PREFIX=${name}/
        -DTRAKCUT_NATIVE_TOOL=$<TARGET_FILE:trakcut>
      BUILD_ALWAYS ON
      INSTALL_COMMAND "")
    # The cross build's cases, each a test of this build, named NAME/...
    set(tests ${CMAKE_BINARY_DIR}/${name}/tests/CTestTestfile.cmake)
    set(include ${CMAKE_BINARY_DIR}/${name}-tests.cmake)
    file(WRITE ${include}
      "if(EXISTS \"${tests}\")\n  include(\"${tests}\")\nelse()\n"
      "  add_test(${name}_not_built \"${CMAKE_COMMAND}\" -E false)\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
  else()
    message(STATUS "${title} suite skipped: ${why}")
    add_test(NAME ${name}_suite
      COMMAND ${CMAKE_COMMAND} -E echo "${title} suite skipped: ${why}")
    set_tests_properties(${name}_suite PROPERTIES SKIP_REGULAR_EXPRESSION
      "${title} suite skipped")
  endif()
endfunction()

# The Windows suite runs under two locales that localedef makes from the
# locales package's sources.
set(localesources /usr/share/i18n/locales)
if(TRAKCUT_MINGW_CXX AND TRAKCUT_WINE AND EXISTS ${localesources}/en_US
    AND EXISTS ${localesources}/ja_JP)
  set(windowsready ON)
else()
  set(windowsready OFF)
endif()
cross_suite(windows Windows TRAKCUT_WINDOWS_SUITE mingw-w64.cmake
  "${CMAKE_BUILD_TYPE}" "g++-mingw-w64-x86-64-posix, wine64 and locales"
  windowsready)

# The DOS build needs GCC itself, whatever compiler this build uses.
find_program(TRAKCUT_GXX g++)
if(TRAKCUT_DOSBOX AND TRAKCUT_GXX)
  set(dosready ON)
else()
  set(dosready OFF)
endif()
cross_suite(dos DOS TRAKCUT_DOS_SUITE dos.cmake Release "g++ and dosbox"
  dosready)

# The WebAssembly build needs clang and lld with Debian's wasm32 C and C++
# libraries, binaryen's wasm-opt, and node to run it.
find_program(TRAKCUT_WASM_CXX NAMES clang++ clang++-19 clang++-14)
find_program(TRAKCUT_WASM_LD NAMES wasm-ld wasm-ld-19 wasm-ld-14)
find_program(TRAKCUT_WASM_OPT wasm-opt)
find_program(TRAKCUT_NODE node)
file(GLOB wasmlibs /usr/lib/llvm-*/lib/clang/*/lib/wasi*/libclang_rt.builtins*.a
  /usr/lib/wasm32-wasi*/libc++.a)
list(LENGTH wasmlibs wasmlibcount)
if(TRAKCUT_WASM_CXX AND TRAKCUT_WASM_LD AND TRAKCUT_WASM_OPT AND TRAKCUT_NODE
    AND wasmlibcount GREATER_EQUAL 2)
  set(wasmready ON)
else()
  set(wasmready OFF)
endif()
cross_suite(wasm WebAssembly TRAKCUT_WASM_SUITE wasi.cmake Release
  "clang, lld, wasi-libc, libc++-dev-wasm32, libclang-rt-dev-wasm32, binaryen and nodejs"
  wasmready)
