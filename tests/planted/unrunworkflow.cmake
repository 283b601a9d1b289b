# cmake -DSOURCE=dir -DROWS=file -DWORK=folder -P unrunworkflow.cmake
# A planted fault, for the CI check's own test: CMakePresets.json with one
# more workflow preset, planted, that CI does not run, written to
# WORK/CMakePresets.json; then tests/cipurposes.cmake, given it, must find a
# workflow CI never runs. Ends as that check does, with its output.
file(READ ${SOURCE}/CMakePresets.json json)
string(JSON count LENGTH "${json}" workflowPresets)
string(JSON json SET "${json}" workflowPresets ${count}
  [=[{"name": "planted", "steps": [{"type": "configure", "name": "default"}]}]=])
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/CMakePresets.json "${json}")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${SOURCE} -DROWS=${ROWS}
    -DPRESETS=${WORK}/CMakePresets.json
    -P ${CMAKE_CURRENT_LIST_DIR}/../cipurposes.cmake
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cipurposes.cmake failed (${status})")
endif()
