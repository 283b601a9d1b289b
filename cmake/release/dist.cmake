# The release, made by cmake --workflow --preset dist into build-dist/: each
# artifact is built in a folder of its own there (by ExternalProject, side by
# side), packed by cpack and copied up beside the others, then SHA256SUMS is
# written over them all. Its tests check the sums, each binary's target, and
# that the source tarball builds and passes its suite with no .git.
#
# Included by the top CMakeLists.txt, which stops after it, when
# TRAKCUT_DIST is on (gitdir and the date are that file's);
# TRAKCUT_REPRODUCIBLE instead only registers the test that builds the
# release twice and compares (tests/reproducible).

enable_testing()
trakcut_skip_summary()
set(version ${PROJECT_VERSION})

if(TRAKCUT_REPRODUCIBLE)
  add_test(NAME reproducible
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/reproducible ${CMAKE_SOURCE_DIR}
      ${CMAKE_BINARY_DIR}/work)
  # The comparison must see a difference of one byte, and say where it is.
  add_test(NAME reproducible_sees_difference
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/reproducible --self-test
      ${CMAKE_BINARY_DIR}/self-test)
  set_tests_properties(reproducible PROPERTIES TIMEOUT 1800)
  return()
endif()

if(NOT TRAKCUT_SOURCE_DATE_EPOCH)
  message(FATAL_ERROR "A release needs a date: make it from a git clone or "
    "an unpacked release tarball, or set SOURCE_DATE_EPOCH")
endif()
# A new commit is a new date: configure again.
if(gitdir AND EXISTS ${gitdir}/logs/HEAD)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${gitdir}/logs/HEAD)
endif()

# Everything a release is made with; without one, no release, and the
# message names the release's packages in pkg/packages.txt.
set(needed "")
foreach(tool IN ITEMS x86_64-w64-mingw32-g++-posix aarch64-linux-gnu-g++
    arm-linux-gnueabihf-g++ clang++ wasm-ld wasm-opt node groff
    dpkg-shlibdeps file strip-nondeterminism)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    list(APPEND needed ${tool})
  endif()
endforeach()
file(GLOB wasmlibs /usr/lib/wasm32-wasi*/libc++.a)
if(NOT wasmlibs)
  list(APPEND needed "the wasm32 C++ library")
endif()
if(needed)
  list(JOIN needed ", " needed)
  trakcut_packages(packages release)
  message(FATAL_ERROR "A release needs more packages (there is no "
    "${needed}): apt-get install ${packages}")
endif()
if(NOT EXISTS ${CMAKE_SOURCE_DIR}/web/node_modules/esbuild)
  message(FATAL_ERROR "The page needs its npm packages: "
    "PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix web")
endif()
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE debarch
  OUTPUT_STRIP_TRAILING_WHITESPACE)

include(ExternalProject)
set(artifacts "")
set(builds "")
# artifact(NAME FILE TOOLCHAIN GENERATOR [CMAKE-ARGUMENT...]): a release
# build of the tool in build-dist/NAME, whose cpack GENERATOR (or, for
# PAGE, the page) gives FILE; NAME joins builds, FILE artifacts.
function(artifact name file toolchain generator)
  set(toolchainargument "")
  if(toolchain)
    set(toolchainargument --toolchain ${CMAKE_SOURCE_DIR}/cmake/toolchains/${toolchain})
  endif()
  ExternalProject_Add(${name}
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/${name}
    CMAKE_ARGS ${toolchainargument} -DCMAKE_BUILD_TYPE=Release
      -DTRAKCUT_SOURCE_DATE_EPOCH=${TRAKCUT_SOURCE_DATE_EPOCH}
      -DBUILD_TESTING=OFF -DTRAKCUT_WERROR=${TRAKCUT_WERROR}
      "-DTRAKCUT_PACKAGE_CONTACT=${TRAKCUT_PACKAGE_CONTACT}" ${ARGN}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND}
      -DGENERATOR=${generator} -DBUILD=<BINARY_DIR>
      -DFILE=${CMAKE_BINARY_DIR}/${file}
      -P ${CMAKE_SOURCE_DIR}/cmake/release/dist-pack.cmake)
  set(artifacts ${artifacts} ${file} PARENT_SCOPE)
  set(builds ${builds} ${name} PARENT_SCOPE)
endfunction()

artifact(deb trakcut_${version}_${debarch}.deb "" DEB)
set(arches x86_64 aarch64 armhf)
set(toolchains "" aarch64.cmake armhf.cmake)
foreach(arch toolchain IN ZIP_LISTS arches toolchains)
  artifact(static-${arch} trakcut-${version}-Linux-${arch}.tar.gz
    "${toolchain}" TGZ -DTRAKCUT_STATIC=ON)
endforeach()
artifact(windows trakcut-${version}-win64.zip mingw-w64.cmake ZIP)
artifact(dos trakcut-${version}-DOS.zip dos.cmake ZIP)
artifact(page trakcut-${version}.html wasi.cmake PAGE)

# The source, as the last commit has it, with the date in a file of its own.
# Made again from an unpacked source tarball, the release is the same but
# for the tarball itself, which only git makes.
set(source trakcut-${version}.tar.gz)
if(gitdir)
  add_custom_target(source ALL
    COMMAND ${CMAKE_COMMAND} -DGIT=${GIT_EXECUTABLE}
      -DSOURCE=${CMAKE_SOURCE_DIR} -DDATE=${TRAKCUT_SOURCE_DATE_EPOCH}
      -DPREFIX=trakcut-${version}
      -DFILE=${CMAKE_BINARY_DIR}/${source}
      -P ${CMAKE_SOURCE_DIR}/cmake/release/dist-source.cmake
    VERBATIM)
  list(APPEND builds source)
  list(APPEND artifacts ${source})
else()
  message(STATUS "No ${source}: this is not a git clone; the other "
    "artifacts are made as from the clone")
  set(source "")
endif()

add_custom_target(sums ALL
  COMMAND ${CMAKE_COMMAND} "-DFILES=${artifacts}" -DFOLDER=${CMAKE_BINARY_DIR}
    -P ${CMAKE_SOURCE_DIR}/cmake/release/dist-sums.cmake
  VERBATIM)
add_dependencies(sums ${builds})

# The release's own checks.
add_test(NAME sha256sums COMMAND sha256sum --check --strict SHA256SUMS
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
add_test(NAME artifacts
  COMMAND ${CMAKE_COMMAND} -DFOLDER=${CMAKE_BINARY_DIR} -DVERSION=${version}
    -DDEB=trakcut_${version}_${debarch}.deb -DDATE=${TRAKCUT_SOURCE_DATE_EPOCH}
    -P ${CMAKE_SOURCE_DIR}/tests/artifacts.cmake)
if(source)
  add_test(NAME source_tarball
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${CMAKE_BINARY_DIR} -DTARBALL=${source}
      -DPREFIX=trakcut-${version} -DDATE=${TRAKCUT_SOURCE_DATE_EPOCH}
      -DDEB=trakcut_${version}_${debarch}.deb
      -P ${CMAKE_SOURCE_DIR}/tests/sourcetarball.cmake)
  set_tests_properties(source_tarball PROPERTIES TIMEOUT 1800)
endif()
# The promises that take a tree or a PATH of their own (tests/dist-cases):
# the ones of a git clone only where the release is made from one.
set(cases sums needs-strip)
if(source)
  list(APPEND cases changes new-commit other-repository)
endif()
foreach(case IN LISTS cases)
  add_test(NAME dist_${case}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/dist-cases ${case}
      ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/cases/${case}
      ${TRAKCUT_SOURCE_DATE_EPOCH} ${artifacts})
  set_tests_properties(dist_${case} PROPERTIES TIMEOUT 1800)
endforeach()
