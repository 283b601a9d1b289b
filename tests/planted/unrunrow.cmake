# cmake -DSOURCE=dir -DROWS=file -DWORK=folder -P unrunrow.cmake
# A planted fault, for the CI check's own test: the table of rows ROWS with
# one more row, planted, that no preset runs, written to WORK/rows.cmake;
# then tests/cipurposes.cmake, given it, must find a row CI never runs.
# Ends as that check does, with its output.
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/rows.cmake "include([==[${ROWS}]==])
list(APPEND rows planted)
set(row_planted \"\")
")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${SOURCE}
    -DROWS=${WORK}/rows.cmake -P ${CMAKE_CURRENT_LIST_DIR}/../cipurposes.cmake
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cipurposes.cmake failed (${status})")
endif()
