// The DOS run-time's interface: the one way to call DOS, for the platform
// layer and the test helper built with it.

#ifndef TRAKCUT_DOS_H
#define TRAKCUT_DOS_H

#include <cstddef>
#include <cstdint>

namespace dos {

// The registers an int 21h service takes and gives; DS and ES are the
// program's own segment.
struct registers {
  std::uint16_t ax, bx, cx, dx, si, di;
};

// Calls int 21h with r; false when DOS sets the carry flag, and then r.ax
// holds the error code.
bool int21(registers &r);

// The near address of an object of the program: its offset in the segment.
inline std::uint16_t near(const void *p) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

// The program's segment, which CS, DS, ES and SS all hold.
std::uint16_t segment();

// Copies the value of the DOS environment variable name into value, as much
// of it as size bytes (at least 1) hold with its terminator; the value's
// whole length, or -1 when it is not set.
long getenv(const char *name, char *value, std::size_t size);

} // namespace dos

#endif
