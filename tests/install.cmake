# cmake -DBUILD=dir -DPREFIX=dir -DFILES=a|b -DMANUAL=man1/x.1.gz -P install.cmake
# Installs the build under a fresh prefix, checks that every file is there
# and that the gzipped man page renders without a warning; then the
# README's uninstall removes every file and folder it made, and keeps the
# folder that was there before.
file(REMOVE_RECURSE ${PREFIX})
file(MAKE_DIRECTORY ${PREFIX}/bin)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
string(REPLACE "|" ";" files "${FILES}")
foreach(name ${files})
  if(NOT EXISTS ${PREFIX}/${name})
    message(FATAL_ERROR "not installed: ${name}")
  endif()
endforeach()

find_program(GZIP gzip REQUIRED)
find_program(GROFF groff REQUIRED)
execute_process(COMMAND ${GZIP} -dc ${PREFIX}/${MANUAL}
  COMMAND ${GROFF} -man -ww -z
  RESULTS_VARIABLE statuses OUTPUT_VARIABLE out ERROR_VARIABLE warnings)
if(NOT statuses STREQUAL "0;0" OR NOT "${out}${warnings}" STREQUAL "")
  message(FATAL_ERROR "${MANUAL} does not render cleanly (${statuses}):\n"
    "${out}${warnings}")
endif()

# The README's own line, for this build folder.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../README.md uninstall
  REGEX "^xargs .*install_folders[.]txt")
if(NOT uninstall)
  message(FATAL_ERROR "no uninstall line in README.md")
endif()
string(REPLACE "build-release/" "${BUILD}/" uninstall "${uninstall}")
execute_process(COMMAND bash -c "${uninstall}" RESULT_VARIABLE status)
file(GLOB_RECURSE left LIST_DIRECTORIES ON RELATIVE ${PREFIX} ${PREFIX}/*)
if(NOT status EQUAL 0 OR NOT left STREQUAL "bin")
  message(FATAL_ERROR "the uninstall (${status}) leaves '${left}' in ${PREFIX}, not the bin folder alone")
endif()
