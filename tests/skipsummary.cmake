# cmake -DSOURCE=dir -DWORK=folder -P skipsummary.cmake
# The skip summary's own test: cmake/skipreasons.cmake, which ctest runs
# after the tests, run on planted logs, each in a folder of its own as
# Testing/Temporary/LastTest.log.tmp, with or without the failed tests' list
# that ctest leaves beside it (newer than the log, as old, or older: a list
# left from an earlier run). Its output must be the expected text exactly, as
# a person reads it at the end of a run. The logs are those of
# tests/planted/skips/, which ctest wrote, and a run of 250 tests made here.
# Fails naming each case whose output differs, with both texts.
cmake_minimum_required(VERSION 3.25)
set(planted ${CMAKE_CURRENT_LIST_DIR}/planted/skips)
set(check ${SOURCE}/cmake/skipreasons.cmake)
# The log's time, and a second either side of it, for touch -t.
set(logtime 202401011200.00)
set(newer 202401011200.01)
set(older 202401011159.59)
file(REMOVE_RECURSE ${WORK})

# A log of COUNT tests that passed, Cases/Run/case_1 on, as ctest writes it.
function(passinglog file count)
  set(text "Start testing: Jan 01 12:00 UTC\n")
  string(APPEND text "----------------------------------------------------------\n")
  foreach(i RANGE 1 ${count})
    string(APPEND text "${i}/${count} Testing: Cases/Run/case_${i}
${i}/${count} Test: Cases/Run/case_${i}
Output:
----------------------------------------------------------
<end of output>
Test time =   0.01 sec
----------------------------------------------------------
Test Passed.
----------------------------------------------------------

")
  endforeach()
  string(APPEND text "End testing: Jan 01 12:00 UTC\n")
  file(WRITE ${file} "${text}")
endfunction()
passinglog(${WORK}/250.log 250)

set(failures "")
# summary(NAME LOG file [FAILED text AGE newer|same|older] EXPECT text):
# the summary of the log LOG (none if it is not there), beside a failed
# tests' list FAILED of that age against the log, must be EXPECT.
function(summary name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LOG;FAILED;AGE;EXPECT" "")
  set(folder ${WORK}/${name})
  file(MAKE_DIRECTORY ${folder})
  set(log ${folder}/LastTest.log.tmp)
  if(EXISTS ${arg_LOG})
    file(COPY_FILE ${arg_LOG} ${log})
    execute_process(COMMAND touch -t ${logtime} ${log} COMMAND_ERROR_IS_FATAL ANY)
  endif()
  if(arg_AGE)
    set(list ${folder}/LastTestsFailed.log)
    file(WRITE ${list} "${arg_FAILED}")
    set(time ${logtime})
    if(arg_AGE STREQUAL "newer")
      set(time ${newer})
    elseif(arg_AGE STREQUAL "older")
      set(time ${older})
    endif()
    execute_process(COMMAND touch -t ${time} ${list} COMMAND_ERROR_IS_FATAL ANY)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DLOG=${log} -P ${check}
    RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT status EQUAL 0 OR NOT said STREQUAL "${arg_EXPECT}")
    set(failures "${failures}${name}: exit ${status}, saying:
${said}-- where it should say:
${arg_EXPECT}--\n" PARENT_SCOPE)
  endif()
endfunction()

# Four skipped for three reasons, the commonest first (a GoogleTest skip's
# line after "Skipped", brackets and semicolons kept; a line that says
# "skipped"; none), and two failures, named in ctest's order.
file(READ ${planted}/mixed.failed failed)
summary(mixed LOG ${planted}/mixed.log FAILED "${failed}" AGE same EXPECT [==[
Why 4 tests were skipped:
    2 × no pseudo-terminal here [posix_openpt: No such file or directory; errno 2]
    1 × web_firefox skipped: apt-get install chromium firefox-esr, then configure again
    1 × quiet: no reason given

Failed: Cases/Trakcut.Run/size_4097 Cases/Trakcut.Run/dos_quotes_dropped
75% tests passed, 2 tests failed out of 8
]==])
# One skip is said in the singular; the list left by the run before, older
# than the log, is not this run's.
summary(one_skipped LOG ${planted}/one.log FAILED "${failed}" AGE older
  EXPECT [==[
Why 1 test was skipped:
    1 × no pseudo-terminal here [posix_openpt: No such file or directory; errno 2]

100% tests passed, 0 tests failed out of 2
]==])
# One failure in 250 rounds down to 99%, never up to 100%, as ctest's own.
summary(one_failed_of_250 LOG ${WORK}/250.log FAILED "17:Cases/Run/case_17"
  AGE newer EXPECT [==[
Failed: Cases/Run/case_17
99% tests passed, 1 tests failed out of 250
]==])
summary(none_failed_of_250 LOG ${WORK}/250.log EXPECT [==[
100% tests passed, 0 tests failed out of 250
]==])
# A run of no test (a workflow without tests) and no log at all: nothing.
file(WRITE ${WORK}/empty.log "Start testing: Jan 01 12:00 UTC
----------------------------------------------------------
End testing: Jan 01 12:00 UTC
")
summary(no_test_ran LOG ${WORK}/empty.log EXPECT "")
summary(no_log LOG ${WORK}/absent.log EXPECT "")

if(failures)
  message("${failures}")
  message(FATAL_ERROR "cmake/skipreasons.cmake said otherwise (above)")
endif()
message("cmake/skipreasons.cmake summed up every planted log as expected")
