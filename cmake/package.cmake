# The packages cpack makes: the Debian package, the static tarball, the
# Windows and DOS zips; cmake/release/ checks and normalises them.

set(CPACK_PACKAGE_NAME trakcut)
set(CPACK_PACKAGE_VENDOR "trakcut developers")
set(CPACK_PACKAGE_CONTACT "${TRAKCUT_PACKAGE_CONTACT}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "cut a disk image into one raw file per track")
set(CPACK_PACKAGE_DESCRIPTION "\
trakcut reads the first 143,360 bytes of a disk image as 35 tracks of 4096
bytes and writes each track to a raw file of its own, named from a short
prefix, the two-digit track number and the ending .p6. A short image is
padded with 0xFF; the image itself is never overwritten.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/release/cpack-checks.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/release/cpack-normalize.cmake)
set(CPACK_TRAKCUT_SOURCE_DATE_EPOCH "${TRAKCUT_SOURCE_DATE_EPOCH}")
if(TRAKCUT_STATIC)
  # The standalone tarballs of each architecture side by side.
  if(NOT TRAKCUT_ARCH)
    set(TRAKCUT_ARCH ${CMAKE_SYSTEM_PROCESSOR})
  endif()
  set(CPACK_SYSTEM_NAME Linux-${TRAKCUT_ARCH})
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A .COM is a flat binary with nothing to strip.
if(NOT TRAKCUT_DOS)
  set(CPACK_STRIP_FILES ON)
endif()
include(CPack)
