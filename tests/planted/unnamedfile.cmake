# cmake -DSOURCE=top -DDOC=file -DFOLDERS=tests|web -DWORK=folder
#   -P unnamedfile.cmake
# A planted fault, for the layout check's own test: DOC with the path of
# tests/install.cmake left out, written to WORK (its name alone stays, as
# cmake/install.cmake's); then tests/docnames.cmake, given it, must find
# that file unnamed. Ends as that check does, with its output.
file(READ ${DOC} text)
string(FIND "${text}" "`tests/install.cmake`" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${DOC} does not name tests/install.cmake: nothing to "
    "leave out")
endif()
string(REPLACE "`tests/install.cmake`" "the install test" text "${text}")
get_filename_component(name ${DOC} NAME)
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/${name} "${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${SOURCE}
    -DDOC=${WORK}/${name} -DFOLDERS=${FOLDERS}
    -P ${CMAKE_CURRENT_LIST_DIR}/../docnames.cmake
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "docnames.cmake failed (${status})")
endif()
