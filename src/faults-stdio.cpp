// The environment and standard error of the fault points (faults.h), from
// the C library, for the platforms that have one: POSIX systems and Windows,
// whose C runtime ends a line on standard error with CR LF.

#include "faults.h"

#include <cstdio>
#include <cstdlib>

const char *faults::environment(const char *variable) {
  return std::getenv(variable);
}

void faults::writeerror(const char *text, std::size_t size) {
  std::fwrite(text, 1, size, stderr);
}
