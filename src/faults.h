// Fault points, for tests. In a build configured with TRAKCUT_FAULTS=ON,
// every call a platform layer makes to the system first asks fault(), which
// reads the environment variable TRAKCUT_FAULTS once:
//
//   trace       before each call, the line "fault N WHAT CALL ARGUMENT" on
//               standard error: N counts from 1, WHAT is what the call does
//               (open, lookup...: see faults::call), CALL the system's name
//               for it, ARGUMENT the path or the handle
//   N:KIND      call N fails once as KIND: io, access, nospace, absent and
//               interrupted are not made and give the platform's own error;
//               short is made with half its byte count, rounded up; zero (a
//               write) returns having moved nothing; device (an open) opens
//               the platform's null device in place of the file, as if the
//               name had become the device's since it was looked up
//
// An empty value is no plan. In any other build fault() is a constant that
// the compiler drops.

#ifndef TRAKCUT_FAULTS_H
#define TRAKCUT_FAULTS_H

#include <cstddef>

namespace faults {

// What a call suffers. Each layer switches over every kind, with no
// default, so that the compiler names a layer that has not been told of a
// new one.
enum class kind : unsigned char {
  none,
  io,
  access,
  nospace,
  absent,
  interrupted,
  shortened, // the plan's word short
  zero,
  device // the last kind
};

// What a call does, whatever the platform calls it.
enum class call : unsigned char {
  open,     // opens a file by its name
  lookup,   // asks what is at a name
  describe, // asks what an open file is
  identify, // asks for a file's id
  read,     // reads bytes
  write,    // writes bytes
  cut,      // sets where a file ends
  close,    // closes a file
};

#ifdef TRAKCUT_FAULTS

// What a call that does what, named name by the system, on path or else on
// handle, is to suffer, fitted to it: only a transfer of bytes is cut short
// or interrupted, only a write moves nothing. A kind that does not fit is io.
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
