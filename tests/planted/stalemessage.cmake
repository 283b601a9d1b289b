# cmake -DSOURCE=trakcut.cpp -DWORK=folder -DCHECK=script [-DVARIABLE=...]
#   -P stalemessage.cmake
# A planted fault, for the message checks' own tests: the tool's source with
# one message changed, as if the tool had changed it and no document had,
# written to WORK/trakcut.cpp; then the check CHECK (manual.cmake, zip.cmake),
# given that source and the variables it takes, must find the documents
# stale. Ends as the check does, with its output.
set(words "")
foreach(variable IN ITEMS MANUAL BUILD OUT CPACK FILES EXAMPLE)
  if(DEFINED ${variable})
    list(APPEND words "-D${variable}=${${variable}}")
  endif()
endforeach()
set(message "Can't write spltfile")
file(READ ${SOURCE} text)
string(FIND "${text}" "fail(\"${message}\"" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${SOURCE} has no message \"${message}\" to change")
endif()
string(REPLACE "fail(\"${message}\"" "fail(\"Can't write split file\"" text
  "${text}")
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/trakcut.cpp "${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${WORK}/trakcut.cpp ${words}
    -P ${CHECK}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the check failed (${status})")
endif()
