# Cross build for 32-bit big-endian POWER Linux with Debian's
# g++-powerpc-linux-gnu.
set(triple powerpc-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
