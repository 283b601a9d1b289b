# cmake -DSOURCE=trakcut.cpp -DMANUAL=trakcut.1 -P manual.cmake
# Checks that the man page renders without warnings for every platform
# (the register OS: 0 POSIX, 1 Windows, 2 DOS), finds every fail("...") in
# the source and checks that each rendering shows the message as the tool
# prints it.
find_program(GROFF groff REQUIRED)
file(READ ${SOURCE} source)
string(REGEX MATCHALL "fail\\(\"[^\"]*\"(, [a-z]+)?\\)" calls "${source}")
list(LENGTH calls count)
if(count EQUAL 0)
  message(FATAL_ERROR "no messages found in ${SOURCE}")
endif()

foreach(os 0 1 2)
  execute_process(COMMAND ${GROFF} -man -Tutf8 -P-cbou -rLL=300n -rOS=${os}
      ${MANUAL}
    OUTPUT_VARIABLE manual RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "groff failed on ${MANUAL} for OS=${os}")
  endif()
  execute_process(COMMAND ${GROFF} -man -ww -z -rOS=${os} ${MANUAL}
    OUTPUT_VARIABLE out ERROR_VARIABLE warnings)
  if(NOT "${out}${warnings}" STREQUAL "")
    message(FATAL_ERROR "groff warns about ${MANUAL} for OS=${os}:\n"
      "${out}${warnings}")
  endif()
  foreach(call ${calls})
    string(REGEX REPLACE "fail\\(\"([^\"]*)\".*" "\\1" text "${call}")
    if(call MATCHES ", [a-z]+\\)$")
      set(message "trakcut: ${text} 'name'")
    else()
      set(message "${text}")
    endif()
    string(FIND "${manual}" "${message}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "not in the man page for OS=${os}: ${message}")
    else()
      message(STATUS "documented for OS=${os}: ${message}")
    endif()
  endforeach()
endforeach()
