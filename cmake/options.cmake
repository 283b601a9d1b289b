# Every option of the build, with its default.

# Warnings are errors in CI, which sets CI=true.
if(DEFINED ENV{CI})
  set(werror ON)
else()
  set(werror OFF)
endif()
option(TRAKCUT_WERROR "Treat compiler warnings as errors" ${werror})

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
set(TRAKCUT_TARGETS "native;windows;dos;wasm" CACHE STRING
  "The targets the suite runs against (rows of cmake/targets.cmake)")
option(TRAKCUT_CROSS_FAULTS "Build the fault points into the targets' tools" ON)
set(TRAKCUT_TARGET_FOLDER "" CACHE PATH
  "Where the one target's tool is built, if not BUILD/TARGET")
