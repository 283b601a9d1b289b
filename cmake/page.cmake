# WebAssembly: trakcut.wasm, shrunk by wasm-opt, without the C library's
# debug sections, and the page, site/trakcut.html: one file with the module
# inside, never a fault build's, bundled by web/build.mjs from the packages
# npm ci put in web/node_modules. WASI has no signals but the C library's
# emulation of them.

function(wasmmodule target)
  set_target_properties(${target} PROPERTIES SUFFIX .wasm)
  target_compile_definitions(${target} PRIVATE _WASI_EMULATED_SIGNAL)
  target_compile_options(${target} PRIVATE -Oz)
  target_link_libraries(${target} PRIVATE wasi-emulated-signal)
  if(TRAKCUT_WASM_OPT)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${TRAKCUT_WASM_OPT} -Oz --strip-debug --strip-producers
        $<TARGET_FILE:${target}> -o $<TARGET_FILE:${target}>
      VERBATIM)
  endif()
endfunction()

wasmmodule(trakcut)
find_program(TRAKCUT_NODE node)
if(TRAKCUT_NODE AND EXISTS ${CMAKE_SOURCE_DIR}/web/node_modules/esbuild)
  set(pagemodule trakcut)
  if(TRAKCUT_FAULTS)
    add_executable(pagemodule src/trakcut.cpp src/platform-posix.cpp)
    trakcut_compile_options(pagemodule)
    wasmmodule(pagemodule)
  endif()
  set(TRAKCUT_PAGE ${CMAKE_BINARY_DIR}/site/trakcut.html)
  file(GLOB pagescripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*.js)
  add_custom_command(OUTPUT ${TRAKCUT_PAGE}
    COMMAND ${TRAKCUT_NODE} ${CMAKE_SOURCE_DIR}/web/build.mjs
      $<TARGET_FILE:${pagemodule}> ${TRAKCUT_PAGE}
    DEPENDS ${pagemodule} web/build.mjs ${pagescripts} web/trakcut.html
      web/package-lock.json
    VERBATIM)
  add_custom_target(page ALL DEPENDS ${TRAKCUT_PAGE})
else()
  trakcut_packages(packages wasm)
  if(TRAKCUT_NEED_PAGE)
    set(level FATAL_ERROR)
  else()
    set(level STATUS)
  endif()
  message(${level} "The page is not built: apt-get install ${packages}, then "
    "run PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix web")
endif()
