# cmake -DSOURCE=dir -DWORK=dir -P requiredtargets.cmake
# Configures the native and DOS rows with DOSBox hidden (an empty
# TRAKCUT_DOSBOX): with CI=true the configure must fail, saying that the
# dos suite can't be tested and what to install; without CI it must pass,
# with a skipped dos_suite that says the same. A native row without strace
# fails the same way in CI.
cmake_minimum_required(VERSION 3.25)
set(PROJECT_SOURCE_DIR ${SOURCE})
include(${SOURCE}/cmake/helpers.cmake)

# configured(LABEL ENVIRONMENT TARGETS STATUS WANT ARGUMENT...): a fresh
# configure of TARGETS in WORK, under ENVIRONMENT (cmake -E env's words),
# must exit with STATUS and say WANT, whatever its line breaks.
function(configured label environment targets wantstatus want)
  file(REMOVE_RECURSE ${WORK})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment}
      ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} "-DTRAKCUT_TARGETS=${targets}"
      ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
  string(FIND "${said}" "${want}" at)
  if(NOT status EQUAL wantstatus OR at EQUAL -1)
    message(FATAL_ERROR "${label}: configure exit ${status}, not "
      "${wantstatus}, or no '${want}' in:\n${out}${err}")
  endif()
endfunction()

set(required "can't be tested here, and CI tests it (TRAKCUT_REQUIRE_TARGETS)")
trakcut_packages(packages dos)
set(install "apt-get install ${packages}, then configure again")
configured("CI=true" CI=true "native;dos" 1
  "dos suite ${required}: no dosbox: ${install}" -DTRAKCUT_DOSBOX=)
configured("CI=" --unset=CI "native;dos" 0
  "dos suite skipped: no dosbox: ${install}" -DTRAKCUT_DOSBOX=)
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${WORK} -R dos_suite
  OUTPUT_VARIABLE out)
if(NOT out MATCHES "dos_suite \\(Skipped\\)")
  message(FATAL_ERROR "no skipped dos_suite without CI:\n${out}")
endif()
# Nor can the native row's strace sweep go untested in CI.
trakcut_packages(packages suite)
configured("CI=true without strace" CI=true native 1
  "the strace sweep ${required}: no strace: apt-get install ${packages}, then configure again"
  -DTRAKCUT_STRACE=)
file(REMOVE_RECURSE ${WORK})
