# Small helpers the other files share.

# The language and warnings of every program built here, and no build path
# in what is built, whatever the build type. A switch over an enumeration
# that misses one of its values is always an error: each platform layer
# switches over the fault kinds (src/faultkinds.h), so that a layer not told
# of a new kind does not build.
function(trakcut_compile_options target)
  set_target_properties(${target} PROPERTIES CXX_STANDARD 17
    CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    -Werror=switch $<$<BOOL:${TRAKCUT_WERROR}>:-Werror>
    -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.
    -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
endfunction()

# After the tests of this build, ctest says why each skipped test was
# skipped, then the verdict again (cmake/skipreasons.cmake).
function(trakcut_skip_summary)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/CTestCustom.cmake CONTENT [[
set(CTEST_CUSTOM_POST_TEST "\"@CMAKE_COMMAND@\" -DLOG=@CMAKE_BINARY_DIR@/Testing/Temporary/LastTest.log.tmp -P \"@PROJECT_SOURCE_DIR@/cmake/skipreasons.cmake\"")
]] @ONLY)
endfunction()

# A test that only says why it is skipped: skipped_test(NAME TEXT...), TEXT
# holding "skipped".
function(skipped_test name)
  string(CONCAT text ${ARGN})
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "${text}")
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "skipped")
endfunction()

# What a test needs that this machine lacks: missing_test(NAME SUBJECT WHY...)
# makes NAME a test skipped with "SUBJECT skipped: WHY"; where targets are
# required (CI), the configure fails instead, with WHY (which names what to
# install), after it has said what else is missing.
function(missing_test name subject)
  string(CONCAT why ${ARGN})
  if(TRAKCUT_REQUIRE_TARGETS)
    message(SEND_ERROR "${subject} can't be tested here, and CI tests it "
      "(TRAKCUT_REQUIRE_TARGETS): ${why}")
  else()
    message(STATUS "${subject} skipped: ${why}")
    skipped_test(${name} "${subject} skipped: ${why}")
  endif()
endfunction()

# trakcut_packages(OUT PURPOSE...): the Debian packages pkg/packages.txt
# lists for the purposes, on one line.
function(trakcut_packages out)
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/pkg/packages ${ARGN}
    OUTPUT_VARIABLE packages OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${packages}" PARENT_SCOPE)
endfunction()
