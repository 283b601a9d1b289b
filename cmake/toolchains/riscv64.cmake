# Cross build for 64-bit RISC-V Linux with Debian's
# g++-riscv64-linux-gnu.
set(triple riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
