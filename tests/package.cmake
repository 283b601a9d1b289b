# cmake -DBUILD=dir -DOUT=dir -DCPACK=cpack -DPACKAGES="dpkg-dev lintian ..."
#   -P package.cmake
# Builds the Debian package and fails on any lintian error or warning. The
# build is one as Debian's own, optimised, by GCC: tests/CMakeLists.txt
# registers this test for no other.
find_program(LINTIAN lintian)
find_program(DPKG_DEB dpkg-deb)
if(NOT LINTIAN OR NOT DPKG_DEB)
  message("package test skipped: apt-get install ${PACKAGES}")
  return()
endif()
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CPACK} -G DEB -B ${OUT}
  WORKING_DIRECTORY ${BUILD} RESULT_VARIABLE status OUTPUT_QUIET)
file(GLOB debs ${OUT}/*.deb)
if(NOT status EQUAL 0 OR NOT debs)
  message(FATAL_ERROR "cpack -G DEB failed: ${status}")
endif()
execute_process(COMMAND ${LINTIAN} -I -E --pedantic ${debs}
  OUTPUT_VARIABLE tags ERROR_QUIET)
message("${tags}")
if(tags MATCHES "(^|\n)[EW]: " OR tags MATCHES "hardening-no-")
  message(FATAL_ERROR "lintian finds errors or warnings in the package")
endif()
