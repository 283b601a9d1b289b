# Cross build for 32-bit ARM Linux (soft float) with Debian's
# g++-arm-linux-gnueabi.
set(triple arm-linux-gnueabi)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TRAKCUT_ARCH armel) # CMake calls both ARM ABIs arm
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
