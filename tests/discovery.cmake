# cmake -DWORK=folder [-DPLANTED=ON] -P discovery.cmake
# tests/discover.cmake, run on a stand-in for the test program
# (tests/planted/listing.sh) through a row's listing of its own in WORK,
# registers each test the stand-in lists, under the row's prefix, and passes
# on the count and what the stand-in says it left out; run by ctest, the
# test that GoogleTest calls skipped is skipped, and the other passes.
# PLANTED: the stand-in's listing on standard output leaves one of its JSON's
# tests out, so that discover.cmake must fail, and this ends as it does, with
# its output.
cmake_minimum_required(VERSION 3.25)
set(options "")
if(PLANTED)
  set(options --unequal)
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/stand.cmake "set(NAME stand)
set(PREFIX stand/)
set(PROGRAM [==[bash;${CMAKE_CURRENT_LIST_DIR}/planted/listing.sh]==])
set(ARGUMENTS [==[${options};--;tool]==])
set(LOCALE \"\")
set(PROPERTIES \"\")
set(DIRECTORY [==[${WORK}]==])
set(OUT [==[${WORK}/stand_tests.cmake]==])
")
execute_process(COMMAND ${CMAKE_COMMAND} -DSPEC=${WORK}/stand.cmake
    -P ${CMAKE_CURRENT_LIST_DIR}/discover.cmake
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(PLANTED)
  message("${out}${err}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "discover.cmake failed (${status})")
  endif()
  return()
endif()
set(want "-- stand: 2 tests
-- stand: left out, as this target can never run them:
-- stand:   1 × not here: a stand-in has no more
")
if(NOT status EQUAL 0 OR NOT out STREQUAL want)
  message(FATAL_ERROR "discover.cmake exit ${status}, saying:\n${out}${err}"
    "not, with exit 0:\n${want}")
endif()
file(WRITE ${WORK}/CTestTestfile.cmake "include([==[${WORK}/stand_tests.cmake]==])\n")
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${WORK}
  OUTPUT_VARIABLE out ERROR_VARIABLE err)
foreach(verdict IN ITEMS "stand/Stand.passes \\.+ +Passed"
    "stand/Stand.skips \\.+\\*+Skipped")
  if(NOT out MATCHES "${verdict}")
    message(FATAL_ERROR "ctest, running what discover.cmake registered, "
      "said no '${verdict}':\n${out}${err}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
