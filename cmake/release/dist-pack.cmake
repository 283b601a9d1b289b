# cmake -DCPACK=cpack -DGENERATOR=gen -DBUILD=dir -DFILE=path
#   -P dist-pack.cmake
# Packs the build in BUILD with cpack's GENERATOR and copies the package to
# FILE, where the release keeps it. GENERATOR PAGE takes the page instead.
get_filename_component(name ${FILE} NAME)
if(GENERATOR STREQUAL "PAGE")
  set(made ${BUILD}/site/trakcut.html)
else()
  execute_process(COMMAND ${CPACK} -G ${GENERATOR} WORKING_DIRECTORY ${BUILD}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cpack -G ${GENERATOR} failed in ${BUILD}")
  endif()
  set(made ${BUILD}/${name})
endif()
if(NOT EXISTS ${made})
  message(FATAL_ERROR "The build in ${BUILD} made no ${made}")
endif()
file(COPY_FILE ${made} ${FILE})
