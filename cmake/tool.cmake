# The tool: the splitter and the file access of the platform it is built
# for, with the flags each build asks for.

if(WIN32)
  set(platform src/platform-windows.cpp)
elseif(TRAKCUT_DOS)
  set(platform src/platform-dos.cpp src/dos/runtime.cpp)
else()
  set(platform src/platform-posix.cpp)
endif()
add_executable(trakcut src/trakcut.cpp ${platform})
trakcut_compile_options(trakcut)

# The linker stamps a Windows executable with the date (and cpack's strip
# does again, with the date cmake/release/cpack-checks.cmake gives it).
if(WIN32 AND TRAKCUT_SOURCE_DATE_EPOCH)
  set_target_properties(trakcut PROPERTIES CXX_LINKER_LAUNCHER
    "${CMAKE_COMMAND};-E;env;SOURCE_DATE_EPOCH=${TRAKCUT_SOURCE_DATE_EPOCH}")
endif()

if(TRAKCUT_DOS)
  include(cmake/com.cmake)
elseif(TRAKCUT_WASI)
  include(cmake/page.cmake)
elseif(WIN32 AND BUILD_TESTING)
  # PEER.EXE, for the suite: another process beside the tool, the writer of
  # a pipe or the holder of an open file (tests/windows/peer.cpp).
  add_executable(peer tests/windows/peer.cpp)
  trakcut_compile_options(peer)
  target_compile_options(peer PRIVATE -municode)
  target_link_options(peer PRIVATE -municode -static)
  set_target_properties(peer PROPERTIES OUTPUT_NAME PEER SUFFIX .EXE)
  # NOSHARE.EXE: the tool opening files without sharing their deletion,
  # which the peer's case must fail (tests/planted/noshare.cpp).
  add_executable(plantednoshare src/trakcut.cpp tests/planted/noshare.cpp)
  trakcut_compile_options(plantednoshare)
  target_link_options(plantednoshare PRIVATE -static)
  set_target_properties(plantednoshare PROPERTIES OUTPUT_NAME NOSHARE
    SUFFIX .EXE)
endif()

if(TRAKCUT_FAULTS)
  install(CODE "message(FATAL_ERROR \"A fault build is never installed or packaged\")")
  target_compile_definitions(trakcut PRIVATE TRAKCUT_FAULTS)
  target_sources(trakcut PRIVATE src/faults.cpp)
  if(TRAKCUT_DOS) # its layer writes to DOS itself; this build may be larger
    target_link_options(trakcut PRIVATE -Wl,--defsym=maxfile=16384)
  else()
    target_sources(trakcut PRIVATE src/faults-stdio.cpp)
  endif()
endif()
if(TRAKCUT_TOOL_FLAGS)
  separate_arguments(toolflags UNIX_COMMAND "${TRAKCUT_TOOL_FLAGS}")
  target_compile_options(trakcut PRIVATE ${toolflags})
  target_link_options(trakcut PRIVATE ${toolflags})
endif()
# Images over 2 GiB on 32-bit systems. (On 64-bit ones the calls are the
# same without it, and only under their plain names does MemorySanitizer
# see what they write.)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  target_compile_definitions(trakcut PRIVATE _FILE_OFFSET_BITS=64)
endif()
if(TRAKCUT_CLANG_TIDY)
  find_program(TRAKCUT_CLANG_TIDY_COMMAND clang-tidy REQUIRED)
  set_target_properties(trakcut PROPERTIES
    CXX_CLANG_TIDY ${TRAKCUT_CLANG_TIDY_COMMAND})
endif()
if(WIN32 OR TRAKCUT_STATIC)
  target_link_options(trakcut PRIVATE -static)
endif()
if(NOT WIN32 AND NOT TRAKCUT_DOS AND NOT TRAKCUT_WASI AND TRAKCUT_HARDENING)
  # The hardening Debian's dpkg-buildflags gives, each flag asked of the
  # compiler or linker first, with warnings as errors: hppa's GCC only
  # warns that it has no stack protector. Fortify needs the optimiser.
  include(CheckCXXCompilerFlag)
  include(CheckLinkerFlag)
  set(CMAKE_REQUIRED_FLAGS "-Werror -O2")
  check_cxx_compiler_flag(-fstack-protector-strong TRAKCUT_STACK_PROTECTOR)
  check_cxx_compiler_flag("-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2"
    TRAKCUT_FORTIFY)
  check_linker_flag(CXX LINKER:-z,relro,-z,now TRAKCUT_RELRO)
  unset(CMAKE_REQUIRED_FLAGS)
  if(TRAKCUT_STACK_PROTECTOR)
    target_compile_options(trakcut PRIVATE -fstack-protector-strong)
  endif()
  if(TRAKCUT_FORTIFY)
    target_compile_options(trakcut PRIVATE
      $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
  endif()
  if(TRAKCUT_RELRO) # GNU and LLVM linkers; Apple's has no such flag
    target_link_options(trakcut PRIVATE LINKER:-z,relro,-z,now)
  endif()
endif()

# A sample image whose tracks can be told apart in a hex dump, split into
# build/sample/.
add_custom_target(sample
  COMMAND ${CMAKE_COMMAND} -DTRAKCUT=$<TARGET_FILE:trakcut>
    "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
    -DFOLDER=${CMAKE_BINARY_DIR}/sample -P ${CMAKE_SOURCE_DIR}/cmake/sample.cmake
  DEPENDS trakcut
  VERBATIM)
