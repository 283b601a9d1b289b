# cmake -DEMULATOR=dosbox-run|DOSBOX -DTOOL=TRAKCUT.COM -DWORK=folder
#   -P dosbyhand.cmake
# The zip's TRAKCUT.COM run by hand with dosbox-run, alone in its folder
# with no RUN.COM beside it: the tool's message, its exit status and its
# files come back as they do through RUN.COM, and nothing of DOSBox's own.
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/zip ${WORK}/run)
file(COPY_FILE ${TOOL} ${WORK}/zip/TRAKCUT.COM)
string(REPEAT "0123456789abcdef" 8960 image) # exactly 35 tracks
file(WRITE ${WORK}/run/GAME.DSK "${image}")
file(WRITE ${WORK}/run/DISK03.P6 "${image}")

# Each case: the arguments (| between them), the status, standard error
# (- for none).
set(cases
  "NOPE.DSK|GAME" 1 "trakcut: Can't open dskfile 'NOPE.DSK'\n"
  "GAME.DSK" 1 "Usage: trakcut dskfile spltfile\n"
  "DISK03.P6|DISK" 1
    "trakcut: Can't overwrite dskfile with spltfile 'DISK03.p6'\n"
  "GAME.DSK|100%" 0 -
  "GAME.DSK|GAME" 0 -)
set(failures "")
list(LENGTH cases count)
math(EXPR last "${count} - 1")
foreach(at RANGE 0 ${last} 3)
  math(EXPR next "${at} + 1")
  math(EXPR after "${at} + 2")
  list(GET cases ${at} arguments)
  list(GET cases ${next} expected)
  list(GET cases ${after} message)
  if(message STREQUAL "-")
    set(message "")
  endif()
  string(REPLACE "|" ";" arguments "${arguments}")
  execute_process(COMMAND ${emulator} ${WORK}/zip/TRAKCUT.COM ${arguments}
    WORKING_DIRECTORY ${WORK}/run RESULT_VARIABLE status
    OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL expected OR NOT out STREQUAL "" OR
      NOT err STREQUAL message)
    string(APPEND failures "  TRAKCUT ${arguments}: status ${status}, "
      "expected ${expected}; output '${out}'; error '${err}', expected "
      "'${message}'\n")
  endif()
endforeach()

# The successful runs wrote their tracks: GAME34.P6 holds the image's last
# 4096 bytes, and so does the one named with a %.
foreach(name GAME34.P6 100%34.P6)
  if(NOT EXISTS ${WORK}/run/${name})
    string(APPEND failures "  no ${name}\n")
    continue()
  endif()
  file(READ ${WORK}/run/${name} track)
  string(SUBSTRING "${image}" 139264 4096 last)
  if(NOT track STREQUAL last)
    string(APPEND failures "  ${name} is not the image's last track\n")
  endif()
endforeach()
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "TRAKCUT.COM by hand, without RUN.COM:\n${failures}")
endif()
