# include(toolmessages.cmake), then toolmessages(OUT SOURCE): OUT is every
# line the tool can print, read from each fail("...") of SOURCE (the tool's
# src/trakcut.cpp), as it prints it, with 'name' for a file's name; each
# once. No message found is a failure. The man page's and the zips' checks
# read the messages here, so that neither keeps a list of its own.
function(toolmessages out source)
  file(READ ${source} text)
  string(REGEX MATCHALL "fail\\(\"[^\"]*\"(, [^)]+)?\\)" calls "${text}")
  set(messages "")
  foreach(call IN LISTS calls)
    string(REGEX REPLACE "fail\\(\"([^\"]*)\".*" "\\1" said "${call}")
    if(call MATCHES ", [^)]+\\)$")
      set(said "trakcut: ${said} 'name'")
    endif()
    list(APPEND messages "${said}")
  endforeach()
  list(REMOVE_DUPLICATES messages)
  if(NOT messages)
    message(FATAL_ERROR "no messages found in ${source}")
  endif()
  set(${out} "${messages}" PARENT_SCOPE)
endfunction()
