# With MinGW-w64 and Wine on the machine, a native build also cross-builds
# trakcut.exe in build/windows and runs the same suite against it.
find_program(TRAKCUT_MINGW_CXX
  NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
find_program(TRAKCUT_WINE NAMES wine64 wine PATHS /usr/lib/wine)
option(TRAKCUT_WINDOWS_SUITE "Also run the suite against a Windows build" ON)

if(TRAKCUT_WINDOWS_SUITE AND TRAKCUT_MINGW_CXX AND TRAKCUT_WINE)
  include(ExternalProject)
  ExternalProject_Add(windows
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/windows
    CMAKE_ARGS --toolchain ${CMAKE_SOURCE_DIR}/cmake/mingw-w64.cmake
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DTRAKCUT_WERROR=${TRAKCUT_WERROR}
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
  add_test(NAME windows_suite
    COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${CMAKE_BINARY_DIR}/windows
      --output-on-failure --parallel 4)
else()
  set(why "Windows suite skipped: install g++-mingw-w64-x86-64-posix and wine64, then configure again")
  if(NOT TRAKCUT_WINDOWS_SUITE)
    set(why "Windows suite skipped: this build runs without it on purpose (TRAKCUT_WINDOWS_SUITE=OFF); cmake --workflow --preset test runs it")
  endif()
  message(STATUS "${why}")
  add_test(NAME windows_suite COMMAND ${CMAKE_COMMAND} -E echo "${why}")
  set_tests_properties(windows_suite PROPERTIES SKIP_REGULAR_EXPRESSION
    "Windows suite skipped")
endif()
