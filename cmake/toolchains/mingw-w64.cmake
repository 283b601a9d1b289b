# Cross build for 64-bit Windows with MinGW-w64; the result runs under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${triple}-g++-posix ${triple}-g++
  REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Wine's loader is not on PATH in Debian's package. Its prefix lives in the
# build folder, so a test run never touches the user's own, and so do the
# locales the suite runs under (Wine garbles non-ASCII arguments without a
# valid UTF-8 locale).
find_program(TRAKCUT_WINE NAMES wine64 wine PATHS /usr/lib/wine
  NO_CMAKE_FIND_ROOT_PATH)
# Wine 10 (Debian 13) also wants a runtime directory of the user's own, and
# says so on standard error where there is none.
if(TRAKCUT_WINE)
  set(runtime ${CMAKE_BINARY_DIR}/xdg-runtime)
  if(NOT EXISTS ${runtime})
    file(MAKE_DIRECTORY ${runtime})
    file(CHMOD ${runtime} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all
    WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix XDG_RUNTIME_DIR=${runtime}
    LOCPATH=${CMAKE_BINARY_DIR}/locale ${TRAKCUT_WINE})
endif()
