# DOS programs: .COM files linked by the run-time's own script (src/dos).
# The tool, TRAKCUT.COM, and for the suite RUN.COM, which its emulator
# command starts the tool with, and NO386.COM, the tool with its processor
# test made to fail, to show what an 8086 or a 286 prints, and P386.COM (see
# below); all beside the tool.

# comprogram(TARGET NAME): TARGET is built as NAME.COM.
function(comprogram target name)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} SUFFIX .COM
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
    LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/dos/com.ld)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE -Os) # after the build type's -O
  # Code, data and stack share one 64 KiB segment: the image is read a
  # track at a time.
  target_compile_definitions(${target} PRIVATE TRAKCUT_TRACKS_AHEAD=1)
endfunction()

comprogram(trakcut TRAKCUT)
if(BUILD_TESTING)
  add_executable(dosrun tests/dos/run.cpp src/dos/runtime.cpp)
  trakcut_compile_options(dosrun)
  comprogram(dosrun RUN)
  add_executable(no386 src/trakcut.cpp src/platform-dos.cpp
    src/dos/runtime.cpp)
  trakcut_compile_options(no386)
  comprogram(no386 NO386)
  target_compile_definitions(no386 PRIVATE TRAKCUT_NO386)
  # P386.COM: the tool with a 386 instruction planted before its processor
  # test, which tests/dosstart.cmake must refuse (tests/planted/dos386.cpp,
  # linked first so that its start comes first).
  add_executable(planted386 tests/planted/dos386.cpp src/trakcut.cpp
    src/platform-dos.cpp src/dos/runtime.cpp)
  trakcut_compile_options(planted386)
  comprogram(planted386 P386)
endif()
