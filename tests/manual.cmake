# cmake -DSOURCE=trakcut.cpp -DMANUAL=trakcut.1 -P manual.cmake
# Checks that the man page renders without warnings for every platform
# (the register OS: 0 POSIX, 1 Windows, 2 DOS), and that each rendering
# shows every message of the source as the tool prints it
# (toolmessages.cmake).
find_program(GROFF groff REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/toolmessages.cmake)
toolmessages(messages ${SOURCE})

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
  foreach(message IN LISTS messages)
    string(FIND "${manual}" "${message}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "not in the man page for OS=${os}: ${message}")
    else()
      message(STATUS "documented for OS=${os}: ${message}")
    endif()
  endforeach()
endforeach()
