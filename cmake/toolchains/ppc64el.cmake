# Cross build for 64-bit little-endian POWER Linux with Debian's
# g++-powerpc64le-linux-gnu.
set(triple powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
