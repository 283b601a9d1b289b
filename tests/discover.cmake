# cmake -DSPEC=file -P discover.cmake
# Registers for ctest each test that the test program lists for one row of
# the table of targets (and one of its locales): the program leaves out
# what the row can never run, and says what and why, which this passes on.
# SPEC, written by suite() in tests/CMakeLists.txt, sets
#   NAME        the row (and locale) as the configure names it
#   PREFIX      what each test's name starts with
#   PROGRAM     the test program
#   ARGUMENTS   its arguments after GoogleTest's: the row's options, --,
#               then the words that start the tool
#   LOCALE      LC_ALL for the listing and the tests, or ""
#   PROPERTIES  each test's properties, as set_tests_properties takes them
#   DIRECTORY   where the tests run
#   OUT         the file ctest includes (tests/CMakeLists.txt includes it)
include(${SPEC})

if(LOCALE)
  set(ENV{LC_ALL} ${LOCALE})
endif()
set(listing ${OUT}.json)
file(REMOVE ${listing})
execute_process(
  COMMAND ${PROGRAM} --gtest_list_tests --gtest_output=json:${listing} ${ARGUMENTS}
  RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE said TIMEOUT 60)
if(NOT status EQUAL 0 OR NOT EXISTS ${listing})
  message(FATAL_ERROR "${NAME}: the test program could not list its tests "
    "(${status}): ${said}")
endif()
file(READ ${listing} json)

# Every word as a bracket argument, which holds any text but its closing.
function(quoted out)
  set(words "")
  foreach(word IN LISTS ARGN)
    string(APPEND words " [==[${word}]==]")
  endforeach()
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

quoted(arguments ${ARGUMENTS})
quoted(properties SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
  WORKING_DIRECTORY ${DIRECTORY} ${PROPERTIES})
set(script "# The tests ${NAME} runs, as listed by ${PROGRAM}\n")
set(count 0)
string(JSON suites LENGTH "${json}" testsuites)
if(suites GREATER 0)
  math(EXPR last "${suites} - 1")
  foreach(i RANGE ${last})
    string(JSON suite GET "${json}" testsuites ${i} name)
    string(JSON tests LENGTH "${json}" testsuites ${i} testsuite)
    if(tests EQUAL 0)
      continue()
    endif()
    math(EXPR lasttest "${tests} - 1")
    foreach(j RANGE ${lasttest})
      string(JSON test GET "${json}" testsuites ${i} testsuite ${j} name)
      set(test ${suite}.${test})
      quoted(command ${PROGRAM} --gtest_filter=${test})
      string(APPEND script
        "add_test([==[${PREFIX}${test}]==]${command}${arguments})\n"
        "set_tests_properties([==[${PREFIX}${test}]==] PROPERTIES${properties})\n")
      math(EXPR count "${count} + 1")
    endforeach()
  endforeach()
endif()
# The listing on standard output, a test a line under its suite's, agrees.
string(REGEX MATCHALL "\n  [^\n]+" lines "\n${text}")
list(LENGTH lines listed)
if(NOT count EQUAL listed)
  message(FATAL_ERROR "${NAME}: ${count} tests registered of the ${listed} "
    "the test program lists")
endif()
file(WRITE ${OUT}.new "${script}")
file(RENAME ${OUT}.new ${OUT})

string(STRIP "${said}" said)
string(REPLACE "\n" ";" said "${said}")
message(STATUS "${NAME}: ${count} tests")
foreach(line IN LISTS said)
  message(STATUS "${NAME}: ${line}")
endforeach()
