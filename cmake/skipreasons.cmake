# cmake -DLOG=Testing/Temporary/LastTest.log.tmp -P skipreasons.cmake
# Prints why each skipped test of this ctest run was skipped, from its
# output in ctest's log: the line after a GoogleTest "Skipped", or the line
# that says "skipped". ctest runs it after the tests, while the log still
# has the name it has until ctest ends.
if(NOT EXISTS ${LOG})
  return()
endif()
file(STRINGS ${LOG} lines)
set(name "")
set(reason "")
set(next OFF)
set(reasons "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9]+/[0-9]+ Testing: ([^ ]*)")
    set(name ${CMAKE_MATCH_1})
    set(reason "")
  elseif(next)
    set(reason "${line}")
    set(next OFF)
  elseif(line MATCHES ": Skipped$")
    set(next ON)
  elseif(reason STREQUAL "" AND line MATCHES "skipped" AND
      NOT line MATCHES "Command: ")
    set(reason "${line}")
  elseif(line MATCHES "^Skip regular expression found")
    string(APPEND reasons "  ${name}: ${reason}\n")
  endif()
endforeach()
if(NOT reasons STREQUAL "")
  message("Why they were skipped:\n${reasons}")
endif()
