# Cross build for PA-RISC (hppa) Linux, big-endian, with Debian's
# g++-hppa-linux-gnu, whose GCC has no stack protector.
set(triple hppa-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR hppa)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
