# cmake -DSOURCE=dir -DWORK=dir -P requiredtargets.cmake
# The configure's verdicts on the rows of TRAKCUT_TARGETS. Configures the
# native and DOS rows with DOSBox hidden (an empty TRAKCUT_DOSBOX): with
# CI=true the configure must fail, saying that the dos suite can't be tested
# and what to install, and that the usual rows left out are left out on
# purpose; without CI it must pass, with a skipped dos_suite that says the
# same, and a skipped suite for each usual row left out on purpose. The
# folder configured without CI, configured again with CI=true, must fail as
# a fresh one does, whatever it cached. A native row without strace fails
# the same way in CI, and a name in TRAKCUT_TARGETS that is no row fails
# any configure.
cmake_minimum_required(VERSION 3.25)
set(PROJECT_SOURCE_DIR ${SOURCE})
include(${SOURCE}/cmake/helpers.cmake)

# configured(LABEL ENVIRONMENT TARGETS STATUS [AGAIN] SAYS text...
#   [ARGUMENTS word...]): a configure of TARGETS in WORK, fresh or (AGAIN)
# over what WORK holds, under ENVIRONMENT (cmake -E env's words), must exit
# with STATUS and say each text, whatever its line breaks.
function(configured label environment targets wantstatus)
  cmake_parse_arguments(PARSE_ARGV 4 arg "AGAIN" "" "SAYS;ARGUMENTS")
  if(NOT arg_AGAIN)
    file(REMOVE_RECURSE ${WORK})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment}
      ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} "-DTRAKCUT_TARGETS=${targets}"
      ${arg_ARGUMENTS}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
  foreach(want IN LISTS arg_SAYS)
    string(FIND "${said}" "${want}" at)
    if(NOT status EQUAL wantstatus OR at EQUAL -1)
      message(FATAL_ERROR "${label}: configure exit ${status}, not "
        "${wantstatus}, or no '${want}' in:\n${out}${err}")
    endif()
  endforeach()
endfunction()

set(required "can't be tested here, and CI tests it (TRAKCUT_REQUIRE_TARGETS)")
trakcut_packages(packages dos)
set(install "apt-get install ${packages}, then configure again")
# The usual rows this build leaves out, each left out on purpose.
set(onpurpose "")
set(skips "dos_suite|dos suite skipped: no dosbox: ${install}")
foreach(row IN ITEMS windows wasm)
  set(why "${row} suite skipped: this build runs without it on purpose (TRAKCUT_TARGETS=native,dos)")
  list(APPEND onpurpose "${why}")
  list(APPEND skips "${row}_suite|${why}")
endforeach()
set(nodosbox "dos suite ${required}: no dosbox: ${install}")
configured("CI=true" CI=true "native;dos" 1 SAYS "${nodosbox}" ${onpurpose}
  ARGUMENTS -DTRAKCUT_DOSBOX=)
configured("CI=" --unset=CI "native;dos" 0
  SAYS "dos suite skipped: no dosbox: ${install}" ARGUMENTS -DTRAKCUT_DOSBOX=)
# Each skipped suite, run, is skipped for its reason.
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${WORK} -V
    -R "^(dos|windows|wasm)_suite$"
  OUTPUT_VARIABLE out)
foreach(skip IN LISTS skips)
  string(REPLACE "|" ";" skip "${skip}")
  list(GET skip 0 test)
  list(GET skip 1 why)
  string(FIND "${out}" "${why}" at)
  if(NOT out MATCHES "${test} \\.+[ *]*Skipped" OR at EQUAL -1)
    message(FATAL_ERROR "no ${test} skipped, saying '${why}', without CI:\n"
      "${out}")
  endif()
endforeach()
# That folder again, under CI: what it cached without CI does not make CI's
# configure pass.
configured("CI=true over CI=" CI=true "native;dos" 1 AGAIN SAYS "${nodosbox}"
  ARGUMENTS -DTRAKCUT_DOSBOX=)
# Nor can the native row's strace sweep go untested in CI.
trakcut_packages(packages suite)
configured("CI=true without strace" CI=true native 1
  SAYS "the strace sweep ${required}: no strace: apt-get install ${packages}, then configure again"
  ARGUMENTS -DTRAKCUT_STRACE=)
# A misspelt row is no row.
configured("a misspelt row" --unset=CI "native;dso" 1
  SAYS "TRAKCUT_TARGETS names 'dso', which is no row of cmake/targets.cmake")
file(REMOVE_RECURSE ${WORK})
