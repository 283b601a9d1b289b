# cmake -DBUILD=dir -DPREFIX=dir -DFILES=a|b -P install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
string(REPLACE "|" ";" files "${FILES}")
foreach(name ${files})
  if(NOT EXISTS ${PREFIX}/${name})
    message(FATAL_ERROR "not installed: ${name}")
  endif()
endforeach()
