# Cross build for 32-bit ARM Linux (hard float) with Debian's
# g++-arm-linux-gnueabihf; the result runs under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(triple arm-linux-gnueabihf)
find_program(CMAKE_CXX_COMPILER NAMES ${triple}-g++ REQUIRED)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# qemu-user runs the tool, with the target's C library from the cross
# toolchain's root.
find_program(TRAKCUT_QEMU NAMES qemu-arm qemu-arm-static
  NO_CMAKE_FIND_ROOT_PATH)
if(TRAKCUT_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TRAKCUT_QEMU} -L /usr/${triple})
endif()
