# Every option of the build, with its default.

# A build configured without a build type is what the presets build.
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  message(STATUS "No build type given: RelWithDebInfo, as the presets build")
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING
    "Debug, Release, RelWithDebInfo or MinSizeRel" FORCE)
endif()

# CI sets CI=true: there warnings are errors, and a target (or test) this
# machine lacks what it needs for stops the configure, naming the packages
# to install. Elsewhere such a target is a skipped test that says why.
if("$ENV{CI}")
  set(ci ON)
else()
  set(ci OFF)
endif()
option(TRAKCUT_WERROR "Treat compiler warnings as errors" ${ci})
option(TRAKCUT_REQUIRE_TARGETS
  "Fail the configure where a target's compiler, emulator, locale or browser is missing"
  ${ci})
if(ci) # whatever an earlier configure of this folder cached
  set(TRAKCUT_REQUIRE_TARGETS ON)
endif()

# The release (cmake/release/dist.cmake): every artifact, each from a build
# of its own, and the check that it can be made again bit for bit.
option(TRAKCUT_DIST "Make the release's artifacts, not a build" OFF)
option(TRAKCUT_REPRODUCIBLE "Check that the release is made bit for bit again"
  OFF)

# A build for tests, never packaged: every system call of the platform layer
# can be made to fail (src/faults.h).
option(TRAKCUT_FAULTS "Build the fault points into the platform layer" OFF)
# Flags for the tool alone, not the test program: MemorySanitizer, say, whose
# runtime would need an instrumented GoogleTest to run the suite itself.
set(TRAKCUT_TOOL_FLAGS "" CACHE STRING "Compile and link flags of the tool")
# A tool built with a sanitizer, whose runtime makes system calls of its own
# (so the strace sweep is left out).
option(TRAKCUT_SANITIZED "The tool is built with a sanitizer" OFF)
option(TRAKCUT_STATIC "Link trakcut statically" OFF)
option(TRAKCUT_HARDENING "Build with Debian's hardening flags" ON)
option(TRAKCUT_CLANG_TIDY "Check the tool's sources with clang-tidy" OFF)
# The page preset's build is for the page: without what builds it, it fails.
option(TRAKCUT_NEED_PAGE "Fail a WebAssembly configure that can't build the page"
  OFF)
set(TRAKCUT_PACKAGE_CONTACT
  "Placeholder Packager <placeholder-set-TRAKCUT_PACKAGE_CONTACT@example.com>"
  CACHE STRING "Maintainer of the Debian package: Name <address>")

# The suite's targets (cmake/targets.cmake), and how their tools are built.
set(TRAKCUT_DEFAULT_TARGETS native windows dos wasm)
set(TRAKCUT_TARGETS "${TRAKCUT_DEFAULT_TARGETS}" CACHE STRING
  "The targets the suite runs against (rows of cmake/targets.cmake; linux: every Linux architecture)")
option(TRAKCUT_TARGET_FAULTPOINTS
  "Build the fault points into the targets' tools" ON)
set(TRAKCUT_TARGET_FOLDER "" CACHE PATH
  "Where the one target's tool is built, if not BUILD/TARGET")
# The seed of the zip reading's differential test (tests/zipdiff.mjs).
set(TRAKCUT_ZIPDIFF_SEED 41 CACHE STRING
  "Seed of the zips the page's zip reading is set against Python's zipfile on")
