# cmake -DGIT=git -DSOURCE=dir -DDATE=seconds -DPREFIX=name -DFILE=path
#   -P dist-source.cmake
# Writes the source tarball: the files of the last commit under PREFIX/,
# and PREFIX/SOURCE_DATE_EPOCH, the date for builds made from it. A tree
# with changes not committed is refused, since the release's binaries
# would hold what its source does not.
find_program(gzip gzip REQUIRED)
execute_process(COMMAND ${GIT} status --porcelain --untracked-files=no
  WORKING_DIRECTORY ${SOURCE} OUTPUT_VARIABLE changes RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The source tarball is made from git: make the release "
    "in a clone")
elseif(changes)
  message(FATAL_ERROR "Changes not committed; commit them, then make the "
    "release:\n${changes}")
endif()
get_filename_component(folder ${FILE} DIRECTORY)
set(datefile ${folder}/source/SOURCE_DATE_EPOCH)
file(WRITE ${datefile} "${DATE}\n")
# git archive gives every entry the commit's time and owner root; the
# umask is git's own, not the packer's.
execute_process(
  COMMAND ${GIT} -c tar.umask=022 archive --format=tar --prefix=${PREFIX}/
    --add-file=${datefile} HEAD
  COMMAND ${gzip} -n -9
  WORKING_DIRECTORY ${SOURCE} OUTPUT_FILE ${FILE} RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "git archive failed: ${status}")
endif()
