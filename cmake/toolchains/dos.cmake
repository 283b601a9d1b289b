# Build for MS-DOS: a real-mode .COM for a 386 or later, made by the
# machine's own GCC (-m16: 32-bit code that runs in real mode) and GNU ld,
# with the project's own start-up and run-time (src/dos).
set(CMAKE_SYSTEM_NAME DOS)
set(CMAKE_SYSTEM_PROCESSOR i386)

find_program(CMAKE_CXX_COMPILER NAMES g++ REQUIRED)
# There is no DOS C library to link test programs against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Only GCC's own freestanding headers and the run-time's few declarations:
# the host's C library headers do not fit 16-bit code.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
  OUTPUT_VARIABLE gccinclude OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(dos ${CMAKE_CURRENT_LIST_DIR}/../../src/dos ABSOLUTE)
# DOSBox's CPU lacks what came after the 386. Address 0 is the PSP, a place
# like any other.
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -ffreestanding -fno-pic -fno-pie \
-fcf-protection=none -fno-stack-protector -fno-exceptions -fno-rtti \
-fno-asynchronous-unwind-tables -fno-tree-loop-distribute-patterns \
-fno-delete-null-pointer-checks --param=min-pagesize=0 -nostdinc -isystem ${dos}/include \
-isystem ${gccinclude}")
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-m16 -nostdlib -static -no-pie -Wl,--nmagic -Wl,-T,${dos}/com.ld")
set(TRAKCUT_DOS ON)
