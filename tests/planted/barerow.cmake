# cmake -DBUILD=folder -DROWS=file -DWORK=folder -P barerow.cmake
# A planted fault, for the rows' check's own test: the table of rows ROWS
# with one more row, planted, of the DOS platform, that this build holds
# and that registered none of its tests, written to WORK/rows.cmake; then
# tests/rowtests.cmake, given it, for a tool without fault points, must find
# the row without its zip (and its cases). Ends as that check does, with its
# output.
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/rows.cmake "include([==[${ROWS}]==])
list(APPEND rows planted)
list(APPEND held planted)
set(platform_planted dos)
")
execute_process(COMMAND ${CMAKE_COMMAND} -DBUILD=${BUILD}
    -DROWS=${WORK}/rows.cmake -DFAULTPOINTS=OFF
    -P ${CMAKE_CURRENT_LIST_DIR}/../rowtests.cmake
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "rowtests.cmake failed (${status})")
endif()
