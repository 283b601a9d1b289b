# cmake -DSOURCE=top -DWORK=folder -DPURPOSE=purpose -DPACKAGE=package
#   -P lesspackages.cmake
# A planted fault, for the install-line test's own test: pkg/packages.txt
# with PACKAGE left out of PURPOSE's line, written to WORK/planted.txt; then
# tests/installlines.cmake holds the docs' install lines to it, and this
# script ends as that check does, with its output.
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
file(WRITE ${WORK}/planted.txt "${planted}")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${SOURCE}
    -DPACKAGES_TXT=${WORK}/planted.txt -DWORK=${WORK}
    -P ${CMAKE_CURRENT_LIST_DIR}/../installlines.cmake
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "installlines.cmake failed (${status})")
endif()
