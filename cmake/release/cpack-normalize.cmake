# Run by cpack on each package it has made: what cpack leaves to the build
# machine (the packer's owner and umask, the time zone, the order in which
# the directory is listed) is set to fixed values, so that the same source
# packs to the same bytes. A tarball is made again with GNU tar; a zip and
# the ar members of a Debian package are put right by strip-nondeterminism.
set(date $ENV{SOURCE_DATE_EPOCH})
if(NOT date MATCHES "^[0-9]+$")
  message(STATUS "Packages left as cpack made them: no date to give them "
    "(set SOURCE_DATE_EPOCH, or pack from a git clone or a release tarball)")
  return()
endif()
find_program(stripnondeterminism strip-nondeterminism)
find_program(tar NAMES gtar tar)
find_program(gzip gzip)
execute_process(COMMAND ${tar} --version OUTPUT_VARIABLE version ERROR_QUIET)
foreach(file IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name ${file} NAME)
  if(file MATCHES "\\.tar\\.gz$")
    if(NOT version MATCHES "GNU tar")
      message(STATUS "${name} left as cpack made it: needs GNU tar")
      continue()
    endif()
    # Sorted names, owner root, no group or other write bit, one date.
    execute_process(
      COMMAND ${tar} --sort=name --format=gnu --owner=0 --group=0
        --numeric-owner --mode=go-w --mtime=@${date}
        -C ${CPACK_TOPLEVEL_DIRECTORY} -cf - ${CPACK_PACKAGE_FILE_NAME}
      COMMAND ${gzip} -n -9
      OUTPUT_FILE ${file} RESULT_VARIABLE status)
    if(NOT status STREQUAL "0")
      message(FATAL_ERROR "Could not make ${name} again: ${status}")
    endif()
  elseif(file MATCHES "\\.(zip|deb)$")
    if(NOT stripnondeterminism)
      message(STATUS "${name} left as cpack made it: install "
        "strip-nondeterminism to make it the same whoever packs it")
      continue()
    endif()
    if(file MATCHES "\\.zip$")
      # Names sorted, times in UTC, owner 0, modes 644 and 755.
      set(type zip)
    else()
      # The modes of debian-binary, control.tar.gz and data.tar.gz.
      set(type ar --normalizers=+ar)
    endif()
    execute_process(COMMAND ${stripnondeterminism} -t ${type} -T ${date}
      ${file} RESULT_VARIABLE status)
    if(NOT status STREQUAL "0")
      message(FATAL_ERROR "strip-nondeterminism failed on ${name}")
    endif()
  endif()
endforeach()
