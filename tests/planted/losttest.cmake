# cmake -DBUILD=folder -DROWS=file -DSPECS=spec|... -DFAULTPOINTS=ON|OFF
#   -DWORK=folder -P losttest.cmake
# A planted fault, for the rows' check's own test: the first listing of
# SPECS with the first test it registered lost, written to WORK; then
# tests/rowtests.cmake, given it, must find that test listed and not
# registered. Ends as that check does, with its output.
string(REPLACE "|" ";" specs "${SPECS}")
list(GET specs 0 spec)
include(${spec})
file(READ ${OUT} script)
string(REGEX MATCH "\nadd_test\\([^\n]*\nset_tests_properties\\([^\n]*" first
  "${script}")
if(NOT first)
  message(FATAL_ERROR "${OUT} registers no test: nothing to lose")
endif()
string(REPLACE "${first}" "" lost "${script}")
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/lost_tests.cmake "${lost}")
file(WRITE ${WORK}/lost.cmake "include([==[${spec}]==])
set(OUT [==[${WORK}/lost_tests.cmake]==])
")
execute_process(COMMAND ${CMAKE_COMMAND} -DBUILD=${BUILD} -DROWS=${ROWS}
    -DSPECS=${WORK}/lost.cmake -DFAULTPOINTS=${FAULTPOINTS}
    -P ${CMAKE_CURRENT_LIST_DIR}/../rowtests.cmake
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "rowtests.cmake failed (${status})")
endif()
