# The targets the suite runs against, one row each at the end of this file:
# the platform the tool is built for, the toolchain file that builds it
# (cmake/toolchains/), the emulator that runs it, and the purposes in
# pkg/packages.txt whose packages both need. For each row TRAKCUT_TARGETS
# names, a cross build of the tool alone (and what starts it) is made by
# ExternalProject in a folder of its own, and the one test program
# (tests/) runs every case against it, each case a ctest test named
# ROW/[LOCALE/]Suite.case. A row whose packages are missing is a skipped
# test ROW_suite that says what to install; where targets are required (CI),
# the configure fails instead.

include(ExternalProject)

# Each emulator's words, and what it needs first: emulator(FOLDER OUT KIND
# [ARGUMENT...]) sets OUT to the words that start a tool built in FOLDER,
# or to "" where the emulator is missing.
function(emulator folder out kind)
  set(words "")
  if(kind STREQUAL "qemu") # ARGUMENT: the qemu-user program, the sysroot
    list(GET ARGN 0 program)
    list(GET ARGN 1 sysroot)
    find_program(TRAKCUT_${program} NAMES ${program} ${program}-static)
    if(TRAKCUT_${program})
      set(words ${TRAKCUT_${program}} -L ${sysroot})
    endif()
  elseif(kind STREQUAL "wine")
    # Wine's loader is not on PATH in Debian's package. Its prefix lives in
    # the build folder, so a test run never touches the user's own, and so
    # do the locales the suite runs under (Wine garbles arguments outside
    # ASCII without a valid UTF-8 locale). Wine 10 (Debian 13) also wants a
    # runtime directory of the user's own, and says so where there is none.
    find_program(TRAKCUT_WINE NAMES wine64 wine PATHS /usr/lib/wine)
    if(TRAKCUT_WINE)
      set(runtime ${folder}/xdg-runtime)
      file(MAKE_DIRECTORY ${runtime})
      file(CHMOD ${runtime} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
      set(words env WINEDEBUG=-all WINEPREFIX=${folder}/wineprefix
        XDG_RUNTIME_DIR=${runtime} LOCPATH=${folder}/locale ${TRAKCUT_WINE})
    endif()
  elseif(kind STREQUAL "dosbox")
    find_program(TRAKCUT_DOSBOX dosbox)
    if(TRAKCUT_DOSBOX)
      set(words ${PROJECT_SOURCE_DIR}/cmake/runners/dosbox-run
        ${TRAKCUT_DOSBOX})
    endif()
  elseif(kind STREQUAL "node")
    find_program(TRAKCUT_NODE node)
    if(TRAKCUT_NODE)
      set(words ${TRAKCUT_NODE} --no-warnings
        ${PROJECT_SOURCE_DIR}/cmake/runners/wasi-run.mjs)
    endif()
  endif()
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

# Makes each of LOCALES (en_US.UTF-8, say) in FOLDER/locale with localedef,
# from the locales package's sources, side by side; sets OUT to what is
# missing, or "".
function(makelocales folder out)
  find_program(TRAKCUT_LOCALEDEF localedef)
  set(commands "")
  foreach(locale ${ARGN})
    string(REGEX REPLACE "\\..*" "" language ${locale})
    set(made ${folder}/locale/${locale})
    if(NOT EXISTS ${made}/LC_CTYPE AND TRAKCUT_LOCALEDEF
        AND EXISTS /usr/share/i18n/locales/${language})
      file(MAKE_DIRECTORY ${made})
      list(APPEND commands COMMAND ${TRAKCUT_LOCALEDEF} -i ${language}
        -f UTF-8 ${made})
    endif()
  endforeach()
  if(commands)
    # A few seconds each, more on a loaded machine: say what it waits for.
    list(JOIN ARGN " " locales)
    message(STATUS "Making the locales ${locales} with localedef")
    execute_process(${commands} OUTPUT_QUIET ERROR_QUIET)
  endif()
  set(missing "")
  foreach(locale ${ARGN})
    if(NOT EXISTS ${folder}/locale/${locale}/LC_CTYPE)
      list(APPEND missing "locale ${locale}")
    endif()
  endforeach()
  set(${out} "${missing}" PARENT_SCOPE)
endfunction()

# rowmissing(MISSING WORDS FOLDER) sets MISSING to what the row of the
# calling target() lacks (its programs, its emulator, its locales), or "",
# and WORDS to the words that start its tool, built in FOLDER.
function(rowmissing outmissing outwords folder)
  set(missing "")
  foreach(program ${row_NEEDS})
    find_program(TRAKCUT_NEEDS_${program} ${program})
    if(NOT TRAKCUT_NEEDS_${program})
      list(APPEND missing ${program})
    endif()
  endforeach()
  emulator(${folder} words ${row_EMULATOR})
  if(NOT words) # by its name: qemu's program, or the kind
    list(GET row_EMULATOR 0 emulator)
    if(emulator STREQUAL "qemu")
      list(GET row_EMULATOR 1 emulator)
    endif()
    list(APPEND missing ${emulator})
  endif()
  makelocales(${folder} nolocale ${row_LOCALES})
  list(APPEND missing ${nolocale})
  set(${outmissing} "${missing}" PARENT_SCOPE)
  set(${outwords} "${words}" PARENT_SCOPE)
endfunction()

# crossbuild(NAME FOLDER TOOLCHAIN BUILDTYPE): the tool alone, and what
# starts it, built for the target in FOLDER.
function(crossbuild name folder toolchain buildtype)
  if(NOT buildtype)
    set(buildtype ${CMAKE_BUILD_TYPE})
  endif()
  ExternalProject_Add(${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${folder}
    CMAKE_ARGS --toolchain ${PROJECT_SOURCE_DIR}/cmake/toolchains/${toolchain}
      -DCMAKE_BUILD_TYPE=${buildtype} -DTRAKCUT_WERROR=${TRAKCUT_WERROR}
      -DTRAKCUT_FAULTS=${TRAKCUT_TARGET_FAULTPOINTS} -DBUILD_TESTING=ON
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
endfunction()

# rowtests(NAME PLATFORM FOLDER "LOCALE;..." WORD...): every test of a
# cross-built row, whose tool (in FOLDER) the words start.
function(rowtests name platform folder locales)
  set(tool trakcut)
  if(platform STREQUAL "windows")
    set(tool trakcut.exe)
  elseif(platform STREQUAL "dos")
    set(tool TRAKCUT.COM)
  elseif(platform STREQUAL "wasi")
    set(tool trakcut.wasm)
  endif()
  suite(${name} PLATFORM ${platform} COMMAND ${ARGN} ${folder}/${tool}
    LOCALES ${locales} FAULTPOINTS ${TRAKCUT_TARGET_FAULTPOINTS} EMULATED)
  if(platform STREQUAL "windows" OR platform STREQUAL "dos")
    ziptest(${name} ${platform} ${folder})
  endif()
  if(platform STREQUAL "dos")
    dostests(${name} "${ARGN}" ${folder})
  elseif(platform STREQUAL "wasi")
    pagetests(${folder})
  endif()
endfunction()

# target(NAME PLATFORM posix|windows|dos|wasi [TOOLCHAIN file]
#   [EMULATOR kind [ARGUMENT...]] [NEEDS program...] [LOCALES locale...]
#   [BUILD_TYPE type] [PACKAGES purpose...] [GROUP group])
# One row of the table: see the top of this file. A GROUP's name in
# TRAKCUT_TARGETS names each of its rows.
function(target name)
  cmake_parse_arguments(PARSE_ARGV 1 row "" "PLATFORM;TOOLCHAIN;BUILD_TYPE;GROUP"
    "EMULATOR;NEEDS;LOCALES;PACKAGES")
  # The table, as the end of this file writes it out.
  set_property(GLOBAL APPEND PROPERTY TRAKCUT_ROWS ${name})
  set_property(GLOBAL APPEND_STRING PROPERTY TRAKCUT_ROWS_WRITTEN
    "set(row_${name} \"${row_PACKAGES}\")\n")
  set_property(GLOBAL APPEND_STRING PROPERTY TRAKCUT_ROWS_WRITTEN
    "set(platform_${name} ${row_PLATFORM})\n")
  if(row_GROUP)
    set_property(GLOBAL APPEND PROPERTY TRAKCUT_GROUP_${row_GROUP} ${name})
  endif()
  if(NOT name IN_LIST TRAKCUT_TARGETS AND
      (NOT row_GROUP OR NOT row_GROUP IN_LIST TRAKCUT_TARGETS))
    # A row of the usual set that this build leaves out says so: by hand,
    # as a skipped test, where it is seen after the run; in CI, which runs
    # that row in a build of its own, in the configure's output alone, so
    # that a skip there is always something this machine lacks.
    if(name IN_LIST TRAKCUT_DEFAULT_TARGETS AND "native" IN_LIST TRAKCUT_TARGETS)
      list(JOIN TRAKCUT_TARGETS "," targets)
      string(CONCAT why "${name} suite skipped: this build runs without it "
        "on purpose (TRAKCUT_TARGETS=${targets}): cmake --workflow --preset "
        "test runs it")
      if(TRAKCUT_REQUIRE_TARGETS)
        message(STATUS "${why}")
      else()
        skipped_test(${name}_suite "${why}")
      endif()
    endif()
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY TRAKCUT_HELD ${name})
  if(name STREQUAL "native")
    suite(native PLATFORM ${row_PLATFORM} COMMAND $<TARGET_FILE:trakcut>
      FAULTPOINTS ${TRAKCUT_FAULTS})
    return()
  endif()
  if(TRAKCUT_TARGET_FOLDER)
    set(folder ${TRAKCUT_TARGET_FOLDER})
  else()
    set(folder ${CMAKE_BINARY_DIR}/${name})
  endif()
  rowmissing(missing words ${folder})
  if(missing)
    trakcut_packages(packages ${row_PACKAGES})
    list(JOIN missing ", " missing)
    missing_test(${name}_suite "${name} suite" "no ${missing}: apt-get "
      "install ${packages}, then configure again")
    return()
  endif()
  crossbuild(${name} ${folder} "${row_TOOLCHAIN}" "${row_BUILD_TYPE}")
  rowtests(${name} ${row_PLATFORM} ${folder} "${row_LOCALES}" ${words})
endfunction()

# checktargets(): after the table, a name in TRAKCUT_TARGETS that is no row
# nor group is a mistake; and the rows, their purposes, platforms and group,
# and the rows this build holds, are written to BUILD/rows.cmake, for the
# tests that CI runs and installs them and that each row registers its
# tests.
function(checktargets)
  get_property(rows GLOBAL PROPERTY TRAKCUT_ROWS)
  get_property(linuxrows GLOBAL PROPERTY TRAKCUT_GROUP_linux)
  foreach(name IN LISTS TRAKCUT_TARGETS)
    if(NOT name IN_LIST rows AND NOT name STREQUAL "linux")
      list(JOIN rows ", " rows)
      message(FATAL_ERROR "TRAKCUT_TARGETS names '${name}', which is no row "
        "of cmake/targets.cmake (${rows}) nor linux")
    endif()
  endforeach()
  get_property(written GLOBAL PROPERTY TRAKCUT_ROWS_WRITTEN)
  get_property(held GLOBAL PROPERTY TRAKCUT_HELD)
  file(WRITE ${CMAKE_BINARY_DIR}/rows.cmake
    "# Written by cmake/targets.cmake: the rows, each one's purposes in pkg/packages.txt and platform.\n"
    "set(rows ${rows})\n" "set(defaultrows ${TRAKCUT_DEFAULT_TARGETS})\n"
    "set(group_linux ${linuxrows})\n" "set(held ${held})\n" "${written}")
endfunction()

# The table.
target(native  PLATFORM posix)
target(windows PLATFORM windows TOOLCHAIN mingw-w64.cmake EMULATOR wine
  NEEDS x86_64-w64-mingw32-g++-posix LOCALES en_US.UTF-8 ja_JP.UTF-8
  PACKAGES windows)
# The DOS build needs GCC itself, whatever compiler this build uses.
target(dos     PLATFORM dos TOOLCHAIN dos.cmake EMULATOR dosbox NEEDS g++
  BUILD_TYPE Release PACKAGES dos)
target(wasm    PLATFORM wasi TOOLCHAIN wasi.cmake EMULATOR node
  NEEDS clang++ wasm-ld wasm-opt BUILD_TYPE Release PACKAGES wasm page)
# Debian's other architectures, under qemu-user, each of the group linux
# (what the linux preset runs; -DTRAKCUT_TARGETS=ARCH on it runs one): the
# name of its toolchain file and of its line in pkg/packages.txt; the
# qemu-user program; the GNU triple of the cross compiler and its sysroot.
# .ci/run reads their names from these lines.
function(linux arch qemu triple)
  target(${arch} PLATFORM posix TOOLCHAIN ${arch}.cmake
    EMULATOR qemu ${qemu} /usr/${triple} NEEDS ${triple}-g++
    PACKAGES ${arch} qemu GROUP linux)
endfunction()
linux(armhf    qemu-arm       arm-linux-gnueabihf)
linux(aarch64  qemu-aarch64   aarch64-linux-gnu)
linux(armel    qemu-arm       arm-linux-gnueabi)
linux(i386     qemu-i386      i686-linux-gnu)
linux(ppc64el  qemu-ppc64le   powerpc64le-linux-gnu)
linux(riscv64  qemu-riscv64   riscv64-linux-gnu)
linux(s390x    qemu-s390x     s390x-linux-gnu)
linux(mips64el qemu-mips64el  mips64el-linux-gnuabi64)
linux(powerpc  qemu-ppc       powerpc-linux-gnu)
linux(m68k     qemu-m68k      m68k-linux-gnu)
linux(hppa     qemu-hppa      hppa-linux-gnu)
