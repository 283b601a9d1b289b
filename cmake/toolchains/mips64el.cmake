# Cross build for 64-bit little-endian MIPS Linux (the n64 ABI) with
# Debian's g++-mips64el-linux-gnuabi64.
set(triple mips64el-linux-gnuabi64)
set(CMAKE_SYSTEM_PROCESSOR mips64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
