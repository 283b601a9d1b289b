# cmake -DSOURCE=dir -DWORK=dir -P requiredtargets.cmake
# Configures the native and DOS rows with DOSBox hidden (an empty
# TRAKCUT_DOSBOX): with CI=true the configure must fail, saying that the
# dos suite can't be tested and what to install; without CI it must pass,
# with a skipped dos_suite that says the same. A native row without strace
# fails the same way in CI.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND bash ${SOURCE}/pkg/packages dos
  OUTPUT_VARIABLE packages OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
set(install "apt-get install ${packages}, then configure again")
foreach(ci IN ITEMS true "")
  file(REMOVE_RECURSE ${WORK})
  set(environment --unset=CI)
  if(ci)
    set(environment CI=${ci})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment}
      ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} "-DTRAKCUT_TARGETS=native;dos"
      -DTRAKCUT_DOSBOX=
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
  if(ci)
    set(want "dos suite can't be tested here, and CI tests it (TRAKCUT_REQUIRE_TARGETS): no dosbox: ${install}")
    set(wantstatus 1)
  else()
    set(want "dos suite skipped: no dosbox: ${install}")
    set(wantstatus 0)
  endif()
  string(FIND "${said}" "${want}" at)
  if(NOT status EQUAL wantstatus OR at EQUAL -1)
    message(FATAL_ERROR "CI=${ci}: configure exit ${status}, not "
      "${wantstatus}, or no '${want}' in:\n${out}${err}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${WORK} -R dos_suite
  OUTPUT_VARIABLE out)
if(NOT out MATCHES "dos_suite \\(Skipped\\)")
  message(FATAL_ERROR "no skipped dos_suite without CI:\n${out}")
endif()
# Nor can the native row's strace sweep go untested in CI.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND bash ${SOURCE}/pkg/packages suite
  OUTPUT_VARIABLE packages OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env CI=true
    ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -DTRAKCUT_TARGETS=native
    -DTRAKCUT_STRACE=
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
set(want "the strace sweep can't be tested here, and CI tests it (TRAKCUT_REQUIRE_TARGETS): no strace: apt-get install ${packages}, then configure again")
string(FIND "${said}" "${want}" at)
if(NOT status EQUAL 1 OR at EQUAL -1)
  message(FATAL_ERROR "CI=true without strace: configure exit ${status}, "
    "not 1, or no '${want}' in:\n${out}${err}")
endif()
file(REMOVE_RECURSE ${WORK})
