# cmake -DBUILD=dir -DOUT=dir -DCPACK=cpack -DPACKAGES="dpkg-dev lintian ..."
#   -DSTACK_PROTECTOR=ON|OFF -P package.cmake
# Builds the Debian package and fails on any lintian error or warning, or,
# where the compiler has a stack protector (STACK_PROTECTOR), on a program
# that calls none (lintian looks for the other hardening alone). The build
# is one as Debian's own, optimised, by GCC: tests/CMakeLists.txt registers
# this test for no other.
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
if(STACK_PROTECTOR)
  find_program(OBJDUMP objdump REQUIRED)
  file(MAKE_DIRECTORY ${OUT}/unpacked)
  execute_process(COMMAND ${DPKG_DEB} -x ${debs} ${OUT}/unpacked
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${OBJDUMP} -T ${OUT}/unpacked/usr/bin/trakcut
    OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
  if(NOT symbols MATCHES "__stack_chk_fail")
    message(FATAL_ERROR "the packaged trakcut has no stack protector")
  endif()
endif()
