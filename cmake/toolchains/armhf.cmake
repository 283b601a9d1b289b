# Cross build for 32-bit ARM Linux (hard float) with Debian's
# g++-arm-linux-gnueabihf.
set(triple arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TRAKCUT_ARCH armhf) # CMake calls both ARM ABIs arm
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
