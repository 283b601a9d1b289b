# cmake -DPROGRAM=trakcut_test [-DPLATFORMS=posix;windows;dos;wasi]
#   -P everywhere.cmake
# Every test the test program holds runs on some platform: each is in the
# listing of at least one of PLATFORMS (by default all four), as a tool
# with fault points started directly, which leaves out the least. A rule
# that leaves a case out everywhere, so that it never runs, fails here with
# the tests' names.
if(NOT PLATFORMS)
  set(PLATFORMS posix windows dos wasi)
endif()

# listing(OUT OPTION...): the names of the tests the program lists.
function(listing out)
  execute_process(COMMAND ${PROGRAM} --gtest_list_tests ${ARGN} -- tool
    OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE said)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} could not list its tests "
      "(${status}): ${said}")
  endif()
  # A suite's name and a dot, then its tests, indented.
  string(REGEX MATCHALL "[^\n]+" lines "${text}")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\.$")
      set(suite ${CMAKE_MATCH_1})
    elseif(line MATCHES "^  ([^ ]+)")
      list(APPEND names ${suite}.${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

listing(all --everything)
if(NOT all)
  message(FATAL_ERROR "${PROGRAM} lists no test")
endif()
set(nowhere ${all})
foreach(platform IN LISTS PLATFORMS)
  set(option "")
  if(NOT platform STREQUAL "posix")
    set(option --${platform})
  endif()
  listing(runs ${option} --faultpoints)
  list(REMOVE_ITEM nowhere ${runs})
endforeach()
if(nowhere)
  list(LENGTH nowhere count)
  list(JOIN nowhere "\n  " nowhere)
  message(FATAL_ERROR "${count} tests run on no platform:\n  ${nowhere}")
endif()
list(LENGTH all count)
message(STATUS "Each of the ${count} tests runs on some platform")
