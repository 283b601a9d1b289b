# cmake -DEMULATOR=dosbox-run|DOSBOX -DTOOL=TRAKCUT.COM -DNO386=NO386.COM
#   -DOBJDUMP=objdump -DWORK=folder -P dosstart.cmake
# The DOS start-up: an 8086 runs its processor test, which uses nothing that
# came later; an older processor and too little memory are each refused with
# one line on standard error and status 1, before any file is touched.
string(REPLACE "|" ";" emulator "${EMULATOR}")
set(failures "")

# Every instruction up to the test's verdict, the jump after the test of
# FLAGS bits 12-14, must be the 8086's: no 386 prefix, register or opcode.
execute_process(COMMAND ${OBJDUMP} -D -b binary -mi8086 ${TOOL}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump failed (${status})")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(i8086 "pushf|popf|push|pop|mov|and|or|cmp|test|je|jne|jmp")
set(seen 0)
set(verdict OFF)
# DOS's flags, saved by the first two instructions, must be what the last
# popf before the verdict restores, so that NT and IOPL, set by the probe,
# do not stay set: real mode ignores them, a V86 monitor does not.
set(saved "")
set(previous "")
set(restored "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^ +([0-9a-f]+):\t([0-9a-f ]+)\t([a-z]+) *(.*)$")
    continue()
  endif()
  set(bytes "${CMAKE_MATCH_2}")
  set(mnemonic "${CMAKE_MATCH_3}")
  set(operands "${CMAKE_MATCH_4}")
  math(EXPR seen "${seen} + 1")
  if(bytes MATCHES "^(66|67|0f) " OR NOT mnemonic MATCHES "^(${i8086})$"
      OR operands MATCHES "%e")
    string(APPEND failures "  not an 8086 instruction before the test's verdict: ${line}\n")
  endif()
  if(seen EQUAL 2 AND previous STREQUAL "pushf" AND mnemonic STREQUAL "pop")
    set(saved "${operands}")
  elseif(saved AND (operands MATCHES ",${saved}$" OR
      "${mnemonic} ${operands}" STREQUAL "pop ${saved}"))
    string(APPEND failures "  the saved flags are overwritten: ${line}\n")
  endif()
  if(mnemonic STREQUAL "popf")
    set(restored "${previous}")
  endif()
  string(STRIP "${mnemonic} ${operands}" previous)
  if(verdict)
    break()
  endif()
  if(mnemonic STREQUAL "test" AND operands STREQUAL "$0x7000,%ax")
    set(verdict ON)
  endif()
endforeach()
if(NOT verdict)
  string(APPEND failures "  no test of FLAGS bits 12-14 at the start\n")
endif()
if(NOT saved OR NOT restored STREQUAL "push ${saved}")
  string(APPEND failures "  DOS's flags (saved in '${saved}') are not what "
    "the last popf before the verdict restores (after '${restored}')\n")
endif()

# Runs PROGRAM on a small image in a fresh folder, with the environment
# given, and checks status, output, error and the folder.
function(expect what program environment status err files)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
  file(WRITE ${WORK}/GAME.DSK "tracks")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment}
      ${emulator} ${program} GAME.DSK GAME
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE got
    OUTPUT_FILE ${WORK}.out ERROR_FILE ${WORK}.err)
  # Compared in hex, read back from files: execute_process and a plain
  # file(READ) would drop the CR of a CR LF.
  file(READ ${WORK}.out out HEX)
  file(READ ${WORK}.err error HEX)
  string(HEX "${err}" err)
  file(GLOB made RELATIVE ${WORK} ${WORK}/*)
  list(LENGTH made count)
  if(NOT got STREQUAL status OR NOT out STREQUAL "" OR
      NOT error STREQUAL err OR NOT count EQUAL files)
    string(APPEND failures "  ${what}: status ${got}, output '${out}', "
      "error (hex) '${error}', ${count} files\n")
    set(failures "${failures}" PARENT_SCOPE)
  endif()
endfunction()

expect("an older processor" ${NO386} "DOSRUN_UNUSED=" 1
  "trakcut: needs a 386 or later\r\n" 1)
expect("less than 64 KiB" ${TOOL} DOSRUN_PARAGRAPHS=4095 1
  "trakcut: Not enough memory\r\n" 1)
# Under RUN.COM these leave the tool 0FFFh and 1000h paragraphs: one short of
# the whole segment, where the stack would lie past the program's memory,
# and the whole of it.
expect("one paragraph short of 64 KiB" ${TOOL} DOSRUN_PARAGRAPHS=4108 1
  "trakcut: Not enough memory\r\n" 1)
expect("exactly 64 KiB" ${TOOL} DOSRUN_PARAGRAPHS=4109 0 "" 36)
expect("64 KiB and a little more" ${TOOL} DOSRUN_PARAGRAPHS=4200 0 "" 36)
file(REMOVE_RECURSE ${WORK} ${WORK}.out ${WORK}.err)

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "The DOS start-up:\n${failures}")
endif()
