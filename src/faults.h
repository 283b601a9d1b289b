// Fault points, for tests. In a build configured with TRAKCUT_FAULTS=ON,
// every call a platform layer makes to the system first asks fault(), which
// reads the environment variable TRAKCUT_FAULTS once:
//
//   trace       before each call, the line "fault N WHAT CALL ARGUMENT" on
//               standard error: N counts from 1, WHAT is what the call does
//               (open, lookup...: see faults::call), CALL the system's name
//               for it, ARGUMENT the path or the handle
//   N:KIND      call N fails once as KIND, a word of the table of kinds
//               (faultkinds.h), which says what each does and the calls it
//               fits
//
// An empty value is no plan. In any other build fault() is a constant that
// the compiler drops.

#ifndef TRAKCUT_FAULTS_H
#define TRAKCUT_FAULTS_H

#include "faultkinds.h"

#include <cstddef>

namespace faults {

#ifdef TRAKCUT_FAULTS

// What a call that does what, named name by the system, on path or else on
// handle, is to suffer, fitted to it (faultkinds.h): a kind that does not
// fit is io.
kind fault(call what, const char *name, const char *path, long handle);

// What each platform layer supplies for fault(): the value of an environment
// variable, null where it is not set (a value too long for the layer to
// read whole is given cut and ended by "...", which no plan ends with, so
// that it is refused); and standard error's way to write, past every fault
// point, where '\n' ends a line.
const char *environment(const char *variable);
void writeerror(const char *text, std::size_t size);

#else

constexpr kind fault(call, const char *, const char *, long) {
  return kind::none;
}

#endif

} // namespace faults

#endif
