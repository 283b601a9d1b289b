# cmake -DREASON=regex [-DTIMES=n] -P rejects.cmake -- COMMAND...
# A checker's own test: COMMAND runs the checker on a planted fault, and
# must fail for that fault: exit with a status other than 0, its standard
# output and error holding REASON at least TIMES times (once by default).
set(command "")
set(after OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(after)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after ON)
  endif()
endforeach()
if(NOT TIMES)
  set(TIMES 1)
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE status
  OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX MATCHALL "${REASON}" found "${output}")
list(LENGTH found count)
if(status EQUAL 0 OR count LESS TIMES)
  message(FATAL_ERROR "The checker did not reject the planted fault for "
    "its reason: status ${status}, '${REASON}' found ${count} times of "
    "${TIMES}. Its output:\n${output}")
endif()
message(STATUS "The checker rejected the planted fault (status ${status}, "
  "'${REASON}' ${count} times)")
