// RUN.COM, the suite's helper under DOS, whose command shell can't redirect
// standard error:
//
//   RUN PROGRAM TAIL OUT ERR STATUS
//
// runs PROGRAM with the command tail held in the file TAIL, its standard
// output in the file OUT and its standard error in ERR, and writes its exit
// code to STATUS in decimal. Exits 1, writing no STATUS, when it can't.
//
// PROGRAM starts with the upper half of ESP set, which DOS leaves as it
// finds it. Where the DOS environment sets RUN_PARAGRAPHS, about that many
// paragraphs of memory are left free for it, the rest taken first.

#include "dos/dos.h"

#include <cstdlib>
#include <cstring>

namespace {

using dos::near;
using dos::registers;

struct [[gnu::packed]] execblock {
  std::uint16_t environment; // 0: a copy of this program's
  std::uint16_t tail, tailsegment;
  std::uint16_t fcb1, fcb1segment;
  std::uint16_t fcb2, fcb2segment;
};

constexpr std::uint16_t paragraphs = 0x1000; // this program's 64 KiB

unsigned char tail[128];

bool call(std::uint16_t ax, std::uint16_t bx, std::uint16_t cx, const void *dx,
          std::uint16_t &result) {
  registers r = {ax, bx, cx, near(dx), 0, 0};
  const bool done = dos::int21(r);
  result = r.ax;
  return done;
}

// Makes handle a new file at path.
bool redirect(std::uint16_t handle, const char *path) {
  std::uint16_t file, ignored;
  return call(0x3C00, 0, 0, path, file) &&
         call(0x4600, file, handle, nullptr, ignored) &&
         call(0x3E00, file, 0, nullptr, ignored);
}

bool readtail(const char *path) {
  std::uint16_t file, size, ignored;
  if (!call(0x3D00, 0, 0, path, file) ||
      !call(0x3F00, file, sizeof tail - 2, tail + 1, size) ||
      !call(0x3E00, file, 0, nullptr, ignored) || size > 126)
    return false;
  tail[0] = static_cast<unsigned char>(size);
  tail[1 + size] = '\r';
  return true;
}

// Takes all free memory but about paragraphs, for the program to run in.
bool leave(std::uint16_t paragraphs) {
  registers r = {0x4800, 0xFFFF, 0, 0, 0, 0};
  dos::int21(r); // fails, giving the largest block there is in BX
  if (r.bx <= paragraphs)
    return true;
  std::uint16_t ignored;
  return call(0x4800, static_cast<std::uint16_t>(r.bx - paragraphs), 0, nullptr,
              ignored);
}

// The value of RUN_PARAGRAPHS, or 0 where it is not set.
std::uint16_t paragraphsleft() {
  char text[8];
  std::uint16_t n = 0;
  if (dos::getenv("RUN_PARAGRAPHS", text, sizeof text) >= 0)
    for (const char *c = text; *c >= '0' && *c <= '9'; ++c)
      n = static_cast<std::uint16_t>(n * 10 + (*c - '0'));
  return n;
}

extern "C" std::uint32_t savedesp;
asm(".data\nsavedesp: .long 0\n.text");

// EXEC, which on some DOS versions keeps no register but CS and IP.
bool exec(const char *program, execblock &block) {
  std::uint16_t ax = 0x4B00, bx = near(&block), dx = near(program);
  bool failed;
  asm volatile("pushl %%ebp\n\t"
               "movl %%esp, %%cs:savedesp\n\t"
               "orl $0x5a5a0000, %%esp\n\t"
               "int $0x21\n\t"
               "movw %%cs, %%bp\n\t"
               "movw %%bp, %%ss\n\t"
               "movl %%cs:savedesp, %%esp\n\t"
               "movw %%bp, %%ds\n\t"
               "movw %%bp, %%es\n\t"
               "popl %%ebp"
               : "+a"(ax), "+b"(bx), "+d"(dx), "=@ccc"(failed)
               :
               : "cx", "si", "di", "memory");
  return !failed;
}

bool writestatus(const char *path, unsigned code) {
  char text[4];
  std::uint16_t size = 0;
  if (code >= 100)
    text[size++] = static_cast<char>('0' + code / 100);
  if (code >= 10)
    text[size++] = static_cast<char>('0' + code / 10 % 10);
  text[size++] = static_cast<char>('0' + code % 10);
  std::uint16_t file, written, ignored;
  return call(0x3C00, 0, 0, path, file) &&
         call(0x4000, file, size, text, written) && written == size &&
         call(0x3E00, file, 0, nullptr, ignored);
}

} // namespace

int main(int argc, char *argv[]) {
  if (argc != 6)
    return EXIT_FAILURE;
  std::uint16_t ignored, code;
  const std::uint16_t segment = dos::segment();
  execblock block = {0, near(tail), segment, 0x5C, segment, 0x6C, segment};
  const std::uint16_t left = paragraphsleft();
  if (!call(0x4A00, paragraphs, 0, nullptr, ignored) ||
      (left > 0 && !leave(left)) || !readtail(argv[2]) ||
      !redirect(1, argv[3]) || !redirect(2, argv[4]) || !exec(argv[1], block) ||
      !call(0x4D00, 0, 0, nullptr, code) || !writestatus(argv[5], code & 0xFF))
    return EXIT_FAILURE;
  return EXIT_SUCCESS;
}
