# Makes a sample image and splits it: cmake -DTRAKCUT=... -DFOLDER=... -P
# Every 16-byte row of a track reads "TRACK nn ......", so a hex dump of any
# split file tells which track it holds.
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
set(image "")
foreach(track RANGE 34)
  string(LENGTH "${track}" digits)
  if(digits EQUAL 1)
    set(track "0${track}")
  endif()
  string(REPEAT "TRACK ${track} ......\n" 256 rows)
  string(APPEND image "${rows}")
endforeach()
file(WRITE ${FOLDER}/GAME.DSK "${image}")

execute_process(COMMAND ${EMULATOR} ${TRAKCUT} GAME.DSK GAME
  WORKING_DIRECTORY ${FOLDER} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "trakcut failed with status ${status}")
endif()

file(SIZE ${FOLDER}/GAME.DSK imagesize)
file(GLOB splits RELATIVE ${FOLDER} ${FOLDER}/*.p6)
list(LENGTH splits count)
list(GET splits 0 first)
list(GET splits -1 last)
file(SIZE ${FOLDER}/${last} lastsize)
message("trakcut GAME.DSK GAME: ${imagesize} bytes into ${count} files, "
  "${first} to ${last} (${lastsize} bytes each), in ${FOLDER}")
