# cmake -DTOOL=trakcut -DMANUAL=trakcut.1 -DWORK=folder -P manualloop.cmake
# The man page's loop over every image in a folder, run as it prints it by
# a shell that goes on after it, as one typed at a prompt does: it splits
# each image into its own folder, stops at the first failure with status 1,
# and leaves the shell running.
find_program(GROFF groff REQUIRED)
execute_process(COMMAND ${GROFF} -man -Tutf8 -P-cbou -rOS=0 ${MANUAL}
  OUTPUT_VARIABLE manual RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "groff failed on ${MANUAL}")
endif()
string(REGEX MATCH "\n *\\(\n *for image in[^\n]*\n([^\n]*\n)*[ ]*done\n *\\)\n"
  loop "${manual}")
if(loop STREQUAL "")
  message(FATAL_ERROR "no loop in parentheses over the images in ${MANUAL}")
endif()
get_filename_component(bindir ${TOOL} DIRECTORY)
string(REPEAT "0123456789abcdef" 8960 image) # 35 tracks
string(SUBSTRING "${image}" 139264 4096 lasttrack)

# Each case: the images (a folder where the name ends in /), the shell's
# output after the loop, the folders of tracks it must leave, and those it
# must not make.
set(cases
  "a.dsk|b.DSK" "status 0" "a.dsk.tracks|b.DSK.tracks" -
  "a.dsk" "status 0" "a.dsk.tracks" "*.DSK.tracks"
  "a.dsk|c.dsk/|b.DSK" "status 1" "a.dsk.tracks" "b.DSK.tracks")
set(failures "")
set(n 0)
list(LENGTH cases count)
math(EXPR last "${count} - 1")
foreach(at RANGE 0 ${last} 4)
  set(i ${at})
  foreach(field images said made unmade)
    list(GET cases ${i} ${field})
    math(EXPR i "${i} + 1")
  endforeach()
  math(EXPR n "${n} + 1")
  set(folder ${WORK}/${n})
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  string(REPLACE "|" ";" images "${images}")
  foreach(name IN LISTS images)
    if(name MATCHES "/$")
      file(MAKE_DIRECTORY ${folder}/${name})
    else()
      file(WRITE ${folder}/${name} "${image}")
    endif()
  endforeach()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "PATH=${bindir}:$ENV{PATH}"
      sh -c "${loop}echo \"status $?\""
    WORKING_DIRECTORY ${folder} OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT out STREQUAL "${said}\n")
    string(APPEND failures "  ${images}: the shell said '${out}' (error "
      "'${err}'), expected '${said}'\n")
  endif()
  string(REPLACE "|" ";" made "${made}")
  foreach(tracks IN LISTS made)
    file(GLOB written RELATIVE ${folder}/${tracks} ${folder}/${tracks}/*)
    list(LENGTH written files)
    set(lastfile "")
    if(EXISTS ${folder}/${tracks}/T34.p6)
      file(READ ${folder}/${tracks}/T34.p6 lastfile)
    endif()
    if(NOT files EQUAL 35 OR NOT lastfile STREQUAL lasttrack)
      string(APPEND failures "  ${images}: ${tracks} holds ${files} files, "
        "not the 35 tracks\n")
    endif()
  endforeach()
  string(REPLACE "|" ";" unmade "${unmade}")
  foreach(tracks IN LISTS unmade)
    if(NOT tracks STREQUAL "-" AND EXISTS ${folder}/${tracks})
      string(APPEND failures "  ${images}: ${tracks} was made\n")
    endif()
  endforeach()
endforeach()
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "The man page's loop:\n${failures}")
endif()
