# cmake -DBUILD=dir -DOUT=dir -DCPACK=cpack -DFILES=a|b|c -DMANUAL=name
#   -DEXAMPLE=text -DSOURCE=trakcut.cpp -P zip.cmake
# Makes the zip with cpack and checks that it holds exactly FILES, and that
# the manual MANUAL in it has CR LF line ends only, every message the tool's
# SOURCE can print (toolmessages.cmake) and the platform's own example
# EXAMPLE.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CPACK} -G ZIP -B ${OUT}
  WORKING_DIRECTORY ${BUILD} RESULT_VARIABLE status OUTPUT_QUIET)
file(GLOB zips ${OUT}/*.zip)
if(NOT status EQUAL 0 OR NOT zips)
  message(FATAL_ERROR "cpack -G ZIP failed: ${status}")
endif()
file(MAKE_DIRECTORY ${OUT}/unpacked)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zips}
  WORKING_DIRECTORY ${OUT}/unpacked RESULT_VARIABLE status)
file(GLOB_RECURSE held RELATIVE ${OUT}/unpacked ${OUT}/unpacked/*)
list(SORT held)
string(REPLACE "|" ";" want "${FILES}")
list(SORT want)
if(NOT held STREQUAL want)
  message(FATAL_ERROR "the zip holds ${held}, not ${want}")
endif()

# Read as hex: file(READ) as text drops the CRs.
file(READ ${OUT}/unpacked/${MANUAL} hex HEX)
string(REGEX REPLACE "(..)" "\\1 " bytes "${hex}")
string(REPLACE "0d 0a " "" bare "${bytes}")
if(bare MATCHES "(^| )0[ad] ")
  message(FATAL_ERROR "${MANUAL} has a line end other than CR LF")
endif()
file(READ ${OUT}/unpacked/${MANUAL} text)
include(${CMAKE_CURRENT_LIST_DIR}/toolmessages.cmake)
toolmessages(messages ${SOURCE})
foreach(wanted IN LISTS messages ITEMS "${EXAMPLE}")
  string(FIND "${text}" "${wanted}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "not in ${MANUAL}: ${wanted}")
  endif()
endforeach()
