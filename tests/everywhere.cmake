# cmake -DPROGRAM=trakcut_test [-DPLATFORMS=posix;windows;dos;wasi]
#   [-DPLANTED=PATTERN:WHY] -P everywhere.cmake
# Every test the test program holds runs on some platform: each is in the
# listing of at least one of PLATFORMS (by default all four), as a tool
# with fault points started directly, under the locale its sweeps run in,
# which leaves out the least. A rule that leaves a case out everywhere, so
# that it never runs, fails here with the tests' names.
#
# And each platform leaves out only what it can't run itself, for its own
# reasons: started so, a platform may leave a test out only by a rule that
# names it ("not on Windows or DOS: ...", or "only on DOS: ..." where it is
# not that one), and the reasons the listing gives account for every test
# it leaves out. PLANTED, for this check's own tests, leaves those tests
# out on each platform for that reason too.
cmake_minimum_required(VERSION 3.25)
if(NOT PLATFORMS)
  set(PLATFORMS posix windows dos wasi)
endif()

# The platforms' names, as the listing's reasons say them.
set(named_posix POSIX)
set(named_windows Windows)
set(named_dos DOS)
set(named_wasi WASI)
# The sweeps' locale, for the listings: any name, as only its name is read.
set(locale C.UTF-8)
set(ENV{LC_ALL} ${locale})

# listing(OUT OPTION...): the names of the tests the program lists; in
# OUT_reasons, each reason it gives for what it left out, as COUNT|REASON.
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
  # "  3 × why", under the line that says what follows.
  string(REGEX MATCHALL "\n  [0-9]+ × [^\n]+" reasons "\n${said}")
  set(pairs "")
  foreach(line IN LISTS reasons)
    string(REGEX REPLACE "^\n  ([0-9]+) × (.*)$" "\\1|\\2" pair "${line}")
    list(APPEND pairs "${pair}")
  endforeach()
  set(${out}_reasons "${pairs}" PARENT_SCOPE)
endfunction()

listing(all --everything)
if(NOT all)
  message(FATAL_ERROR "${PROGRAM} lists no test")
endif()
set(nowhere ${all})
list(LENGTH all total)
set(strangers "")
foreach(platform IN LISTS PLATFORMS)
  set(option "")
  if(NOT platform STREQUAL "posix")
    set(option --${platform})
  endif()
  if(PLANTED)
    list(APPEND option --planted-leftout=${PLANTED})
  endif()
  listing(runs ${option} --faultpoints --sweep-locale=${locale})
  list(REMOVE_ITEM nowhere ${runs})
  list(LENGTH runs count)
  math(EXPR left "${total} - ${count}")
  set(accounted 0)
  foreach(pair IN LISTS runs_reasons)
    string(REGEX REPLACE "^([0-9]+)\\|.*" "\\1" times "${pair}")
    string(REGEX REPLACE "^[0-9]+\\|" "" why "${pair}")
    math(EXPR accounted "${accounted} + ${times}")
    set(own OFF)
    if(why MATCHES "^(not|only) on ([^:]+): ")
      set(rule ${CMAKE_MATCH_1})
      string(REPLACE " or " ", " names "${CMAKE_MATCH_2}")
      string(REPLACE ", " ";" names "${names}")
      if("${named_${platform}}" IN_LIST names)
        set(among ON)
      else()
        set(among OFF)
      endif()
      if((rule STREQUAL "not" AND among) OR (rule STREQUAL "only" AND NOT among))
        set(own ON)
      endif()
    endif()
    if(NOT own)
      string(APPEND strangers "\n  ${platform}: ${times} × ${why}")
    endif()
  endforeach()
  if(NOT accounted EQUAL left)
    message(FATAL_ERROR "${platform} leaves out ${left} tests, and its "
      "listing gives reasons for ${accounted}")
  endif()
endforeach()
if(strangers)
  message(FATAL_ERROR "Left out for a reason that is not the platform's own:"
    "${strangers}")
endif()
if(nowhere)
  list(LENGTH nowhere count)
  list(JOIN nowhere "\n  " nowhere)
  message(FATAL_ERROR "${count} tests run on no platform:\n  ${nowhere}")
endif()
list(LENGTH all count)
message(STATUS "Each of the ${count} tests runs on some platform, and each "
  "platform leaves out only what it can't run, for its own reasons")
