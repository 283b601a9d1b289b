# Cross build for 64-bit IBM Z Linux, big-endian with Debian's
# g++-s390x-linux-gnu.
set(triple s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
