// What the fault sweeps (sweeps.cpp) and the fault plan's own tests
// (faultplan.cpp) share: the calls of a run, as strace or a fault build's
// trace lists them, and the fault points' table of kinds, the tool's own
// (src/faultkinds.h), which says what each kind fits.

#ifndef TRAKCUT_SWEEPS_H
#define TRAKCUT_SWEEPS_H

#include "faultkinds.h"
#include "harness.h"

namespace trakcuttest {

struct Call {
  std::string syscall;
  int nth = 0; // 1 for the first call of its syscall
  // What it does, whatever the platform names it: "open" (a file by its
  // name), "lookup" (what is at a name), "describe" (an open file), "read",
  // "write" (bytes), "cut" (where a file ends), "close"; "identify" (DOS's
  // TRUENAME; the 128-bit id of Windows, which has a fallback for the first
  // file, so that its failing need not stop the run); or "" (a call that
  // strace sees and the tool does not make itself).
  std::string does;
  std::string file;     // the file it works on, as the tool named it
  bool upfront = false; // a check of a split file name before any is opened
  bool lookup = false;  // the first of those on its name: does it exist?
  bool loader = false;  // made before main, before the image is opened
};

// Whether a fault of the kind row names fits a call that does what (a word
// of faults::callnames; "" fits io alone).
inline bool fits(const faults::kindrow &row, const std::string &what) {
  for (std::size_t c = 0; c < faults::callcount; ++c)
    if (what == faults::callnames[c])
      return (row.fits & faults::bit(static_cast<faults::call>(c))) != 0;
  return row.suffered == faults::kind::io;
}

inline bool issplitname(const std::string &name, const std::string &prefix) {
  return name.size() == prefix.size() + 5 && name.rfind(prefix, 0) == 0 &&
         name.compare(name.size() - 3, 3, ".p6") == 0;
}

// The tool's own fault points, as a fault build traces them: one line
// "fault N WHAT CALL ARGUMENT" before each call. A new handle belongs to the
// file that the last open or lookup named; open is left holding the handles
// still open at the end.
std::vector<Call> listfaultpoints(const std::string &trace,
                                  const std::string &prefix,
                                  std::set<std::string> &open);

} // namespace trakcuttest

#endif
