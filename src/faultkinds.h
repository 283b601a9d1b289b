// The fault points' one table of what a call can suffer: each kind's word
// in a plan, what it does, and the calls it fits. The engine (faults.cpp)
// reads it to parse a plan and to fit a kind to its call, the platform
// layers switch over its kinds, and the suite's sweeps and plan tests
// (tests/sweeps.cpp, tests/faultplan.cpp) read it for the kinds each call
// is made to suffer. It holds data alone, for every platform, DOS's too.

#ifndef TRAKCUT_FAULTKINDS_H
#define TRAKCUT_FAULTKINDS_H

#include <cstddef>

namespace faults {

// What a call does, whatever the platform calls it, in the order of
// callnames, the words a trace gives.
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
constexpr const char *callnames[] = {"open", "lookup", "describe", "identify",
                                     "read", "write",  "cut",      "close"};
constexpr std::size_t callcount = sizeof callnames / sizeof *callnames;
static_assert(callcount == static_cast<std::size_t>(call::close) + 1,
              "a name for every kind of call");

// What a call suffers. Each layer switches over every kind, with no
// default, built with -Werror=switch, so that a layer that has not been
// told of a new kind does not build. Each kind but none has its row in
// kinds, below.
enum class kind : unsigned char {
  none,
  io,
  access,
  nospace,
  absent,
  interrupted,
  shortened, // the plan's word short
  zero,
  device,
};
constexpr kind lastkind = kind::device;

// A set of calls, one bit each.
constexpr unsigned bit(call what) { return 1U << static_cast<unsigned>(what); }
constexpr unsigned anycall = (1U << callcount) - 1;
constexpr unsigned naming = bit(call::open) | bit(call::lookup);
constexpr unsigned transfer = bit(call::read) | bit(call::write);

// A kind that a plan N:WORD names, and the calls it fits: planned for any
// other call, it fails that call as io does.
struct kindrow {
  const char *word;
  kind suffered;
  unsigned fits;
};
constexpr kindrow kinds[] = {
    // Not made: the platform's input/output error.
    {"io", kind::io, anycall},
    // Not made: access denied to the name.
    {"access", kind::access, naming},
    // Not made: the disk is full (DOS tells of it as zero does).
    {"nospace", kind::nospace, bit(call::write)},
    // Not made: no such file, as when a name vanishes or a race makes it
    // seem to.
    {"absent", kind::absent, naming | bit(call::describe)},
    // Not made: interrupted by a signal (EINTR on POSIX systems; Windows and
    // DOS have no such error and give io's).
    {"interrupted", kind::interrupted, transfer},
    // Made with half its byte count, rounded up.
    {"short", kind::shortened, transfer},
    // Returns having moved nothing.
    {"zero", kind::zero, bit(call::write)},
    // Opens the platform's null device in place of the file, as if the name
    // had become the device's since it was looked up.
    {"device", kind::device, bit(call::open)},
};

// The row of kind k, or null.
constexpr const kindrow *rowof(kind k) {
  for (const kindrow &row : kinds)
    if (row.suffered == k)
      return &row;
  return nullptr;
}

// Kind k, fitted to a call that does what: a kind that does not fit it is
// io.
constexpr kind fitted(kind k, call what) {
  const kindrow *row = rowof(k);
  return k == kind::none || (row != nullptr && (row->fits & bit(what)) != 0)
             ? k
             : kind::io;
}

} // namespace faults

#endif
