# cmake -DCHECKS=cpack-checks.cmake -DWORK=folder -P cpackchecks.cmake
# cpack -G DEB stops with the project's own message, naming the package to
# install, where dpkg-shlibdeps or file is missing; with both it goes on.

# The programs on PATH in each case, and the message cpack must stop with
# (- where it goes on).
set(present - dpkg-shlibdeps "dpkg-shlibdeps|file")
set(messages
  "needs dpkg-shlibdeps to find the package's dependencies: install dpkg-dev"
  "needs file to find the programs whose dependencies it lists: install file"
  -)
set(failures "")
foreach(programs expected IN ZIP_LISTS present messages)
  string(MAKE_C_IDENTIFIER "${programs}" bin)
  set(bin ${WORK}/${bin})
  file(REMOVE_RECURSE ${bin})
  file(MAKE_DIRECTORY ${bin})
  string(REPLACE "|" ";" programs "${programs}")
  foreach(program IN LISTS programs)
    if(NOT program STREQUAL "-")
      file(CREATE_LINK ${CMAKE_COMMAND} ${bin}/${program} SYMBOLIC)
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PATH=${bin}
      ${CMAKE_COMMAND} -DCPACK_GENERATOR=DEB -P ${CHECKS}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " err "${err}")
  if(expected STREQUAL "-")
    if(NOT status EQUAL 0)
      string(APPEND failures "  with ${programs}: stopped: ${err}\n")
    endif()
  elseif(status EQUAL 0 OR NOT err MATCHES "cpack -G DEB ${expected}")
    string(APPEND failures "  with ${programs}: status ${status}, '${err}', "
      "expected 'cpack -G DEB ${expected}'\n")
  endif()
endforeach()
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "cpack's checks:\n${failures}")
endif()
