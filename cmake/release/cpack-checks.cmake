# Read by cpack before it packs.

# A Debian package made without dpkg-shlibdeps would have no dependencies,
# and cpack would not say so.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(dpkgshlibdeps dpkg-shlibdeps)
  if(NOT dpkgshlibdeps)
    message(FATAL_ERROR "cpack -G DEB needs dpkg-shlibdeps to find the "
      "package's dependencies: install dpkg-dev")
  endif()
endif()
# Every time stamp cpack writes, and its strip of a Windows executable,
# takes the source's date.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_TRAKCUT_SOURCE_DATE_EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_TRAKCUT_SOURCE_DATE_EPOCH})
endif()
