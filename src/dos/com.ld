/* A .COM: one flat image loaded at offset 100h of its segment, with .bss
   and the stack above it in the same 64 KiB. */
OUTPUT_FORMAT(binary)
ENTRY(_start)

stacksize = 0x2000;
PROVIDE(maxfile = 8192); /* a fault build, never shipped, sets more */

SECTIONS
{
  . = 0x100;
  .text : { *(.text.start) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  fileend = .;
  /* Nothing runs static constructors: there must be none. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*) *(COMMON)
    __bss_end = .;
  }
  __heap_end = 0xFFFC - stacksize; /* malloc's memory ends below the stack */
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(SIZEOF(.init_array) == 0, "static constructors would not run")
ASSERT(fileend - 0x100 <= maxfile, "the program is larger than its limit")
ASSERT(__bss_end + stacksize <= 0xFFFC,
       "code, data, .bss and the stack do not fit the 64 KiB segment")
