// Start-up and run-time of the DOS build. The program is a .COM: DOS loads
// it at offset 100h of a segment that CS, DS, ES and SS all hold, with the
// PSP below it. GCC's -m16 code is 32-bit code run in real mode, so every
// address it forms must stay within that one segment.

#include "dos.h"

#include <cstdlib>
#include <cstring>

extern "C" {
int main(int argc, char *argv[]);
void startup();
int dosargc;
char **dosargv;
}

// The start stub. First, in code that an 8086 runs, it makes sure of a 386
// or later: an 8086 keeps FLAGS bits 12-15 set, a 286 in real mode keeps
// them clear; DOS's flags are put back either way. Then the whole 64 KiB
// segment must be the program's (PSP:02h is the first paragraph past its
// memory); the stack goes at its top, with the upper half of ESP zero; DOS does
// not clear .bss. Calls push 32-bit return addresses, hence calll. A build with
// TRAKCUT_NO386 (for a test) takes every processor for an older one.
#ifdef TRAKCUT_NO386
#define TRAKCUT_CPUOK "jmp 2f"
#else
#define TRAKCUT_CPUOK "jnz 3f"
#endif
asm(R"(
    .section .text.start, "ax"
    .globl _start
    .code16
_start:
    pushfw
    popw %bx
    movw %bx, %ax
    andw $0x0fff, %ax
    pushw %ax
    popfw
    pushfw
    popw %cx
    movw %bx, %ax
    orw $0x7000, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    pushw %bx
    popfw
    andw $0xf000, %cx
    cmpw $0xf000, %cx
    je 2f
    testw $0x7000, %ax
    )" TRAKCUT_CPUOK R"(
2:  movw $no386, %dx
    movw $no386end - no386, %cx
    jmp 4f
3:  movw 0x02, %ax
    movw %cs, %bx
    subw %bx, %ax
    cmpw $0x1000, %ax
    jae 1f
    movw $nomemory, %dx
    movw $nomemoryend - nomemory, %cx
4:  movw $0x4000, %ax
    movw $2, %bx
    int $0x21
    movw $0x4c01, %ax
    int $0x21
    .code16gcc
1:  movl $0xfffc, %esp
    cld
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    calll startup
    pushl dosargv
    pushl dosargc
    calll main
    pushl %eax
    calll exit
no386:
    .ascii "trakcut: needs a 386 or later\r\n"
no386end:
nomemory:
    .ascii "trakcut: Not enough memory\r\n"
nomemoryend:
    .text
)");

namespace {

constexpr std::size_t tailsize = 127; // PSP:80h holds its length, then it
constexpr int maxargs = tailsize / 2 + 2;
char program[] = "TRAKCUT";
char tail[tailsize + 1];
char words[2 * tailsize + 2];
char *args[maxargs + 1];

bool blank(char c) { return c == ' ' || c == '\t'; }

// Splits the command tail into words at spaces and tabs. A double quote
// starts or ends a quoted run and is dropped, so "" is an empty word and
// "A B" one word; a backslash is a path separator, never an escape.
int split(const char *text, std::size_t size) {
  int count = 0;
  args[count++] = program;
  char *to = words;
  std::size_t i = 0;
  for (;;) {
    while (i < size && blank(text[i]))
      ++i;
    if (i == size)
      break;
    args[count++] = to;
    bool quoted = false;
    for (; i < size && (quoted || !blank(text[i])); ++i) {
      if (text[i] == '"')
        quoted = !quoted;
      else
        *to++ = text[i];
    }
    *to++ = '\0';
  }
  args[count] = nullptr;
  return count;
}

} // namespace

// Copies the command tail before any call can overwrite it: it shares its
// place with the default disk transfer area.
extern "C" void startup() {
  const volatile unsigned char *psp = nullptr;
  std::size_t size = psp[0x80];
  if (size > tailsize)
    size = tailsize;
  for (std::size_t i = 0; i < size; ++i) {
    tail[i] = static_cast<char>(psp[0x81 + i]);
    if (tail[i] == '\r')
      size = i;
  }
  dosargc = split(tail, size);
  dosargv = args;
}

extern "C" [[noreturn]] void exit(int status) {
  dos::registers r = {
      static_cast<std::uint16_t>(0x4C00 | (status & 0xFF)), 0, 0, 0, 0, 0};
  dos::int21(r);
  __builtin_unreachable();
}

extern "C" void *memcpy(void *to, const void *from, std::size_t size) {
  auto *t = static_cast<unsigned char *>(to);
  const auto *f = static_cast<const unsigned char *>(from);
  while (size-- > 0)
    *t++ = *f++;
  return to;
}

extern "C" void *memmove(void *to, const void *from, std::size_t size) {
  auto *t = static_cast<unsigned char *>(to);
  const auto *f = static_cast<const unsigned char *>(from);
  if (t <= f)
    return memcpy(to, from, size);
  while (size-- > 0)
    t[size] = f[size];
  return to;
}

extern "C" void *memset(void *to, int byte, std::size_t size) {
  auto *t = static_cast<unsigned char *>(to);
  while (size-- > 0)
    *t++ = static_cast<unsigned char>(byte);
  return to;
}

extern "C" int memcmp(const void *a, const void *b, std::size_t size) {
  const auto *x = static_cast<const unsigned char *>(a);
  const auto *y = static_cast<const unsigned char *>(b);
  for (; size > 0; --size, ++x, ++y)
    if (*x != *y)
      return *x < *y ? -1 : 1;
  return 0;
}

// Memory between .bss and the stack, never given back: the tool asks for a
// little of it once, on its way out.
extern "C" char __bss_end[], __heap_end[];

extern "C" void *malloc(std::size_t size) {
  static char *next = __bss_end;
  if (size > static_cast<std::size_t>(__heap_end - next))
    return nullptr;
  void *block = next;
  next += size;
  return block;
}

extern "C" void free(void *) {}

extern "C" std::size_t strlen(const char *text) {
  std::size_t size = 0;
  while (text[size] != '\0')
    ++size;
  return size;
}

namespace dos {

bool int21(registers &r) {
  bool failed;
  asm volatile("int $0x21"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si),
                 "+D"(r.di), "=@ccc"(failed)
               :
               : "memory");
  return !failed;
}

std::uint16_t segment() {
  std::uint16_t cs;
  asm("movw %%cs, %0" : "=r"(cs));
  return cs;
}

// The environment is a run of "NAME=value" strings in a segment of its own,
// whose number is at PSP:2Ch, ended by an empty string.
long getenv(const char *name, char *value, std::size_t size) {
  const volatile std::uint16_t *envsegment = nullptr;
  const std::uint16_t env = envsegment[0x2C / 2];
  auto peek = [env](std::size_t at) {
    unsigned char c;
    asm volatile("pushw %%es\n\tmovw %1, %%es\n\tmovb %%es:(%%bx), %0\n\t"
                 "popw %%es"
                 : "=q"(c)
                 : "r"(env), "b"(static_cast<std::uint16_t>(at)));
    return static_cast<char>(c);
  };
  const std::size_t length = strlen(name);
  for (std::size_t at = 0; at < 0x8000 && peek(at) != '\0';) {
    std::size_t i = 0;
    while (i < length && peek(at + i) == name[i])
      ++i;
    at += i;
    if (i == length && peek(at) == '=') {
      ++at;
      std::size_t whole = 0;
      while (peek(at + whole) != '\0')
        ++whole;
      // As much as fits beside the terminator.
      const std::size_t count = whole < size ? whole : size - 1;
      for (std::size_t k = 0; k < count; ++k)
        value[k] = peek(at + k);
      value[count] = '\0';
      return static_cast<long>(whole);
    }
    while (peek(at) != '\0')
      ++at;
    ++at;
  }
  return -1;
}

} // namespace dos
