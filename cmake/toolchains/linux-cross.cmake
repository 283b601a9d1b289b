# The part every cross build for Linux shares: Debian's g++-TRIPLE, the
# target's C library from the cross toolchain's root, and qemu-user to run
# the result. A toolchain file per architecture sets triple, the processor
# and qemu, the name of its qemu-user program, then includes this file.
set(CMAKE_SYSTEM_NAME Linux)

find_program(CMAKE_CXX_COMPILER NAMES ${triple}-g++ REQUIRED)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

find_program(TRAKCUT_QEMU NAMES ${qemu} ${qemu}-static NO_CMAKE_FIND_ROOT_PATH)
if(TRAKCUT_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TRAKCUT_QEMU} -L /usr/${triple})
endif()
