# cmake -DSOURCE=top -DWORK=folder -DPURPOSE=purpose -DPACKAGE=package
#   -DCHECK=check [-DROWS=file] -P lesspackages.cmake
# A planted fault, for the own tests of the checks that read
# pkg/packages.txt: the list with PACKAGE (or @purpose) left out of
# PURPOSE's line, written to WORK/packages.txt beside a copy of pkg/packages,
# which reads it; then tests/CHECK.cmake (installlines, or cipurposes with
# the table of rows ROWS) is given that copy, and this script ends as that
# check does, with its output.
file(STRINGS ${SOURCE}/pkg/packages.txt lines)
set(planted "")
set(found OFF)
foreach(line IN LISTS lines)
  if(line MATCHES "^${PURPOSE} " AND line MATCHES " ${PACKAGE}( |$)")
    string(REGEX REPLACE " ${PACKAGE}( |$)" "\\1" line "${line}")
    set(found ON)
  endif()
  string(APPEND planted "${line}\n")
endforeach()
if(NOT found)
  message(FATAL_ERROR "pkg/packages.txt has no ${PACKAGE} in ${PURPOSE}: "
    "nothing to leave out")
endif()
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/packages.txt "${planted}")
file(COPY_FILE ${SOURCE}/pkg/packages ${WORK}/packages)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${SOURCE} -DROWS=${ROWS}
    -DPACKAGES=${WORK}/packages -P ${CMAKE_CURRENT_LIST_DIR}/../${CHECK}.cmake
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CHECK}.cmake failed (${status})")
endif()
