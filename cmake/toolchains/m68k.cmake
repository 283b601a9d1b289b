# Cross build for Motorola 68000-family Linux, big-endian, whose int is
# 2-byte aligned, with Debian's g++-m68k-linux-gnu.
set(triple m68k-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR m68k)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
