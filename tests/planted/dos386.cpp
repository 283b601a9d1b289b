// A planted fault, for the DOS start-up test's own test: linked before the
// tool's own start stub (src/dos/runtime.cpp), this puts a 386 instruction
// at the very start of the program, before the processor test that must run
// on an 8086. Under DOSBox, a 386 or later, the program runs as the tool
// does; tests/dosstart.cmake must still refuse it (dos_startup_rejects_386
// in tests/CMakeLists.txt). Built for the suite alone, as P386.COM, never
// installed or packaged.

// Pushes and pops FS: a register the 8086 does not have, and opcodes
// (0Fh A0h, 0Fh A1h) it reads as others.
asm(R"(
    .section .text.start, "ax"
    .code16
    pushw %fs
    popw %fs
    .code16gcc
)");
