# cmake -DFOLDER=dir -DTARBALL=name.tar.gz -DPREFIX=top -DDATE=seconds
#   -DDEB=name.deb -P sourcetarball.cmake
# Unpacks the release's source tarball in a fresh folder outside any git
# repository and, with no network where the machine can take it away
# (unshare -n) and no SOURCE_DATE_EPOCH in the environment, runs the whole
# suite there as the README says; then builds the Debian package from it,
# which must be the release's own, byte for byte: the date comes from the
# tarball's file.
cmake_policy(VERSION 3.20)
string(RANDOM LENGTH 12 tag)
set(base $ENV{TMPDIR})
if(NOT base)
  set(base /tmp)
endif()
set(work ${base}/trakcut-source-${tag})
file(MAKE_DIRECTORY ${work})
file(ARCHIVE_EXTRACT INPUT ${FOLDER}/${TARBALL} DESTINATION ${work})
set(tree ${work}/${PREFIX})

file(GLOB top RELATIVE ${work} ${work}/*)
if(NOT top STREQUAL PREFIX)
  message(FATAL_ERROR "The tarball holds ${top}, not one folder ${PREFIX}")
endif()
if(EXISTS ${tree}/.git)
  message(FATAL_ERROR "The tarball holds .git")
endif()
# Owner root, and no group or other write bit, on every entry.
execute_process(COMMAND tar --list --verbose --numeric-owner --gzip
  --file ${FOLDER}/${TARBALL} OUTPUT_VARIABLE listing)
string(REGEX MATCHALL "[^\n]+" entries "${listing}")
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x) 0/0 ")
    message(FATAL_ERROR "In the tarball: ${entry}")
  endif()
endforeach()
file(READ ${tree}/SOURCE_DATE_EPOCH date)
if(NOT date STREQUAL "${DATE}\n")
  message(FATAL_ERROR "The tarball's date is '${date}', not ${DATE}")
endif()

set(offline "")
execute_process(COMMAND unshare --net true RESULT_VARIABLE status
  OUTPUT_QUIET ERROR_QUIET)
if(status EQUAL 0)
  set(offline unshare --net)
else()
  message("The suite runs with the network as it is: unshare --net needs "
    "root here")
endif()
# As a user runs it, not as CI (CI=true would require the page's tests,
# whose npm packages an offline tarball lacks).
function(step)
  execute_process(COMMAND ${offline} ${CMAKE_COMMAND} -E env
      --unset=SOURCE_DATE_EPOCH --unset=CI ${ARGN}
    WORKING_DIRECTORY ${tree} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "In the unpacked tarball, ${ARGN} failed: ${status}")
  endif()
endfunction()
step(${CMAKE_COMMAND} --workflow --preset test)
step(${CMAKE_COMMAND} --preset release)
step(${CMAKE_COMMAND} --build --preset release)
step(${CMAKE_CPACK_COMMAND} -G DEB --config build-release/CPackConfig.cmake
  -B build-release)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
  ${tree}/build-release/${DEB} ${FOLDER}/${DEB} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The package built from the tarball is not the "
    "release's ${DEB}")
endif()
file(REMOVE_RECURSE ${work})
