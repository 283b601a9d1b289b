# cmake -DBUILD=folder -DROWS=file -DSPECS=spec|... -DFAULTPOINTS=ON|OFF
#   -P rowtests.cmake
# Each row this build holds registered the tests CI runs it for:
# - each listing of a row (and locale), SPECS as listed() in
#   tests/CMakeLists.txt writes them, registered exactly the tests that the
#   test program lists, as this script lists them itself: with the row's
#   arguments, under its locale;
# - each row of the build (held in ROWS, the table cmake/targets.cmake
#   writes) has, among ctest's tests of BUILD, its cases and the tests its
#   kind has beside them (the zips where its tool has no fault points,
#   FAULTPOINTS OFF), unless it is one skipped ROW_suite, which says what
#   the machine lacks. A skipped test for a missing browser or npm package
#   counts as registered.
# Fails naming each test missing or too many.
cmake_minimum_required(VERSION 3.25)

# What a kind of row registers beside its cases, by its platform in
# cmake/targets.cmake: "PLATFORMS|WITH|NAME", NAME a pattern of the test's
# whole name, ROW/ the row's prefix; WITH "OFF" where only a row whose tool
# has no fault points has it, else "any".
set(kinds
  "posix windows dos wasi|any|ROW/([^/]+/)?Cases/.+"
  "windows|any|ROW/peer_rejects_unshared_delete"
  "windows dos|OFF|ROW/zip"
  "windows dos|OFF|ROW/zip_rejects_stale_message"
  "dos|any|ROW/dos_startup"
  "dos|any|ROW/dos_startup_rejects_386"
  "dos|any|ROW/dos_manual_examples"
  "dos|any|ROW/dos_by_hand"
  "wasi|any|eslint"
  "wasi|any|page_unit(/.+)?"
  "wasi|any|web_chromium(/.+)?"
  "wasi|any|web_firefox(/.+)?")

set(failures "")

# The test program's own listing of each row's tests, against what the
# build registered for it.
string(REPLACE "|" ";" SPECS "${SPECS}")
foreach(spec IN LISTS SPECS)
  include(${spec})
  if(NOT EXISTS ${OUT})
    string(APPEND failures "  ${NAME}: not listed yet: build, then test\n")
    continue()
  endif()
  set(environment "")
  if(LOCALE)
    set(environment LC_ALL=${LOCALE})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} ${PROGRAM}
      --gtest_list_tests ${ARGUMENTS}
    RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_QUIET TIMEOUT 60)
  if(NOT status EQUAL 0)
    string(APPEND failures "  ${NAME}: the test program can't list (${status})\n")
    continue()
  endif()
  # A suite's line, "Suite.", then its tests, "  name  # GetParam() = ...".
  string(REGEX REPLACE "  # [^\n]*" "" text "${text}")
  string(REGEX MATCHALL "[^\n]+" lines "${text}")
  set(listed "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^  (.+)$")
      list(APPEND listed "${PREFIX}${suite}${CMAKE_MATCH_1}")
    else()
      set(suite "${line}")
    endif()
  endforeach()
  # Each test's name, from its add_test([==[NAME]==] ...) line (a list of
  # those lines would not split at brackets).
  file(READ ${OUT} script)
  string(REGEX REPLACE "\nadd_test\\(\\[==\\[([^]\n]*)[^\n]*" "\n=\\1" script
    "${script}")
  string(REGEX MATCHALL "\n=[^\n]*" registered "${script}")
  list(TRANSFORM registered REPLACE "^\n=" "")
  if(NOT listed)
    string(APPEND failures "  ${NAME}: the test program lists no test\n")
  endif()
  foreach(test IN LISTS listed)
    if(NOT test IN_LIST registered)
      string(APPEND failures "  ${NAME}: listed, not registered: ${test}\n")
    endif()
  endforeach()
  foreach(test IN LISTS registered)
    if(NOT test IN_LIST listed)
      string(APPEND failures "  ${NAME}: registered, not listed: ${test}\n")
    endif()
  endforeach()
endforeach()

# ctest's tests of this build, against what each row's kind registers:
# listed from a copy of its test files, as ctest run in BUILD itself would
# take over the log of the run this check is a test of (and with it, the
# summary of its skips).
string(RANDOM LENGTH 8 id)
set(mirror ${CMAKE_CURRENT_BINARY_DIR}/rowtests-${id})
file(GLOB_RECURSE testfiles RELATIVE ${BUILD} ${BUILD}/*CTestTestfile.cmake)
foreach(testfile IN LISTS testfiles)
  configure_file(${BUILD}/${testfile} ${mirror}/${testfile} COPYONLY)
endforeach()
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${mirror} -N
  OUTPUT_VARIABLE shown COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${mirror})
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]+" names "${shown}")
list(TRANSFORM names REPLACE "^Test +#[0-9]+: " "")
include(${ROWS})
foreach(row IN LISTS held)
  if("${row}_suite" IN_LIST names)
    continue() # the row can't be tested here, and says why
  endif()
  # Every row but the native one runs under an emulator.
  set(prefix ${row}/)
  set(rules ${kinds})
  if(row STREQUAL "native")
    set(prefix "")
  else()
    list(APPEND rules "${platform_${row}}|any|ROW/emulator_setup")
  endif()
  foreach(kind IN LISTS rules)
    string(REPLACE "|" ";" kind "${kind}")
    list(GET kind 0 platforms)
    list(GET kind 1 with)
    list(GET kind 2 pattern)
    string(REPLACE " " ";" platforms "${platforms}")
    if(NOT platform_${row} IN_LIST platforms OR
        (with STREQUAL "OFF" AND FAULTPOINTS))
      continue()
    endif()
    string(REPLACE "ROW/" "${prefix}" pattern "${pattern}")
    set(found ${names})
    list(FILTER found INCLUDE REGEX "^${pattern}$")
    if(NOT found)
      string(APPEND failures "  the row ${row} registered no ${pattern}\n")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "The rows did not register the tests CI runs them "
    "for:\n${failures}")
endif()
message("Each row registered its tests: ${held}")
