# This tree's own git repository and the date that its builds carry.

# gitdir: this tree's .git folder, if it is a repository of its own (not one
# around an unpacked tarball), else empty.
set(gitdir "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(
    COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel --absolute-git-dir
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE git
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REPLACE "\n" ";" git "${git}")
  list(LENGTH git parts)
  if(parts EQUAL 2)
    list(GET git 0 toplevel)
    if(toplevel STREQUAL CMAKE_SOURCE_DIR)
      list(GET git 1 gitdir)
    endif()
  endif()
endif()

# The date that packages and the Windows executable carry, so that the same
# source gives the same bytes whoever builds it, wherever, whenever:
# SOURCE_DATE_EPOCH when it is set, else a release tarball's date file, else
# the date of the last commit. A release gives each of its builds the date
# it has found (-DTRAKCUT_SOURCE_DATE_EPOCH).
if(NOT TRAKCUT_SOURCE_DATE_EPOCH)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(TRAKCUT_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  elseif(EXISTS ${CMAKE_SOURCE_DIR}/SOURCE_DATE_EPOCH)
    file(STRINGS ${CMAKE_SOURCE_DIR}/SOURCE_DATE_EPOCH
      TRAKCUT_SOURCE_DATE_EPOCH LIMIT_COUNT 1)
  elseif(gitdir)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE TRAKCUT_SOURCE_DATE_EPOCH
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
if(NOT TRAKCUT_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  set(TRAKCUT_SOURCE_DATE_EPOCH "")
endif()
