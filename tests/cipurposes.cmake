# cmake -DSOURCE=dir -DROWS=file [-DPRESETS=file] [-DPACKAGES=script]
#   -P cipurposes.cmake
# CI runs every row and every workflow, and installs what each preset it
# runs needs: each row of cmake/targets.cmake (ROWS, which the configure
# writes from it) is in the TRAKCUT_TARGETS of some preset that .ci/run runs
# (.ci/run --plan); each workflow preset of CMakePresets.json (or PRESETS)
# is one of those; and the packages of the purposes it installs hold those
# of every purpose a preset needs, namely the PACKAGES of each row of its
# TRAKCUT_TARGETS and what its settings ask for. Fails naming each row and
# each workflow that CI runs nowhere, each preset's missing packages and
# their purposes, or where pkg/packages takes a purpose it doesn't know.
# PACKAGES is a copy of pkg/packages reading another list: the test's own
# test gives it one whose ci purpose leaves out a row's
# (tests/planted/lesspackages.cmake).
cmake_minimum_required(VERSION 3.25)
if(NOT PRESETS)
  set(PRESETS ${SOURCE}/CMakePresets.json)
endif()
set(packages ${SOURCE}/pkg/packages)
if(PACKAGES)
  set(packages ${PACKAGES})
endif()

# packagesof(OUT PURPOSE...): pkg/packages' list, or its refusal.
function(packagesof out)
  execute_process(COMMAND bash ${packages} ${ARGN}
    OUTPUT_VARIABLE packages OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(packages UNIX_COMMAND "${packages}")
  set(${out} ${packages} PARENT_SCOPE)
endfunction()

# presetvariables(PRESET): each cache variable of the configure PRESET, as
# preset_NAME, from cmake --preset PRESET -N.
macro(presetvariables preset)
  execute_process(COMMAND ${CMAKE_COMMAND} --preset ${preset} -N
    WORKING_DIRECTORY ${SOURCE} OUTPUT_VARIABLE shown
    COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "\n  [A-Za-z_0-9]+(:[A-Z]+)?=\"[^\"\n]*\"" settings
    "${shown}")
  foreach(setting IN LISTS settings)
    string(REGEX MATCH "([A-Za-z_0-9]+)(:[A-Z]+)?=\"(.*)\"" _ "${setting}")
    set(preset_${CMAKE_MATCH_1} "${CMAKE_MATCH_3}")
  endforeach()
endmacro()

# needs(OUT PRESET): the purposes the configure PRESET needs; the rows it
# runs are added to the global list run.
function(needs out preset)
  presetvariables(${preset})
  set(purposes tool)
  if(preset_TRAKCUT_DIST)
    list(APPEND purposes release)
  elseif(preset_TRAKCUT_REPRODUCIBLE)
    list(APPEND purposes reproducible)
  elseif(NOT DEFINED preset_BUILD_TESTING OR preset_BUILD_TESTING)
    list(APPEND purposes suite)
    if(NOT DEFINED preset_TRAKCUT_TARGETS)
      set(preset_TRAKCUT_TARGETS ${defaultrows})
    endif()
    foreach(row IN LISTS preset_TRAKCUT_TARGETS)
      if(DEFINED group_${row})
        foreach(member IN LISTS group_${row})
          list(APPEND purposes ${row_${member}})
          set_property(GLOBAL APPEND PROPERTY run ${member})
        endforeach()
      elseif(DEFINED row_${row})
        list(APPEND purposes ${row_${row}})
        set_property(GLOBAL APPEND PROPERTY run ${row})
      else()
        message(FATAL_ERROR "preset ${preset}: ${row} is no row of ${ROWS}")
      endif()
    endforeach()
  endif()
  # Clang builds the tool, or checks it; the sanitizers' runtimes; the
  # Windows layer's check against MinGW-w64's headers.
  if(preset_CMAKE_CXX_COMPILER MATCHES "clang" OR preset_TRAKCUT_SANITIZED)
    list(APPEND purposes sanitizers)
  endif()
  if(preset_TRAKCUT_CLANG_TIDY)
    list(APPEND purposes sanitizers mingw)
  endif()
  list(REMOVE_DUPLICATES purposes)
  set(${out} ${purposes} PARENT_SCOPE)
endfunction()

# A purpose pkg/packages doesn't know, or none, is refused: never an empty
# list that installs nothing.
foreach(purposes IN ITEMS "no-such-purpose" "suite;no-such-purpose" "")
  execute_process(COMMAND bash ${packages} ${purposes}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 1 OR NOT out STREQUAL "" OR NOT err MATCHES "^pkg/packages: ")
    message(FATAL_ERROR "pkg/packages ${purposes}: exit ${status}, printing "
      "'${out}', saying '${err}': not refused")
  endif()
endforeach()

include(${ROWS})
if(NOT rows)
  message(FATAL_ERROR "${ROWS} names no rows: configure again")
endif()
execute_process(COMMAND bash ${SOURCE}/.ci/run --plan
  OUTPUT_VARIABLE plan COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "purposes ([^\n]*)" _ "${plan}")
separate_arguments(installed UNIX_COMMAND "${CMAKE_MATCH_1}")
string(REGEX MATCH "presets ([^\n]*)" _ "${plan}")
separate_arguments(workflows UNIX_COMMAND "${CMAKE_MATCH_1}")
if(NOT installed OR NOT workflows)
  message(FATAL_ERROR ".ci/run --plan names no purposes or presets:\n${plan}")
endif()
packagesof(have ${installed})

# Each workflow's configure preset, from CMakePresets.json; each workflow
# is run by CI.
file(READ ${PRESETS} json)
string(JSON count LENGTH "${json}" workflowPresets)
math(EXPR last "${count} - 1")
set(failures "")
foreach(i RANGE ${last})
  string(JSON name GET "${json}" workflowPresets ${i} name)
  if(NOT name IN_LIST workflows)
    string(APPEND failures "  the workflow ${name} is a preset CI never runs\n")
  endif()
endforeach()
foreach(workflow IN LISTS workflows)
  set(preset "")
  foreach(i RANGE ${last})
    string(JSON name GET "${json}" workflowPresets ${i} name)
    if(name STREQUAL workflow)
      string(JSON preset GET "${json}" workflowPresets ${i} steps 0 name)
    endif()
  endforeach()
  if(NOT preset)
    message(FATAL_ERROR ".ci/run runs ${workflow}, which is no workflow preset")
  endif()
  needs(purposes ${preset})
  foreach(purpose IN LISTS purposes)
    packagesof(wanted ${purpose})
    set(lacking "")
    foreach(package IN LISTS wanted)
      if(NOT package IN_LIST have)
        list(APPEND lacking ${package})
      endif()
    endforeach()
    if(lacking)
      list(JOIN lacking " " lacking)
      string(APPEND failures "  ${workflow} needs ${purpose}: ${lacking}\n")
    endif()
  endforeach()
endforeach()
get_property(run GLOBAL PROPERTY run)
foreach(row IN LISTS rows)
  if(NOT row IN_LIST run)
    string(APPEND failures "  the row ${row} is in no preset CI runs\n")
  endif()
endforeach()
if(failures)
  list(JOIN installed " " installed)
  message(FATAL_ERROR "CI, installing the purposes ${installed}, leaves out "
    "a row, a workflow, or what its presets need (pkg/packages.txt):\n"
    "${failures}")
endif()
list(JOIN workflows " " workflows)
message("CI runs every row and every workflow, and installs "
  "every purpose its presets need: ${workflows}")
