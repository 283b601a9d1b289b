// The fault points' one place, for the builds whose platform has the C
// library's standard error and environment.

#include "faults.h"

#include <cstdio>
#include <cstdlib>

faults::kind faults::fault(const char *call, const char *path, long handle) {
  static bool read = false;
  static plan p;
  static unsigned long count = 0;
  if (!read) {
    const char *text = std::getenv("TRAKCUT_FAULTS");
    p = parse(text), read = true;
    if (p.wrong) {
      std::fprintf(stderr, "%s%s'\n", wrongplan, text);
      std::exit(EXIT_FAILURE);
    }
  }
  ++count;
  if (p.trace && path != nullptr)
    std::fprintf(stderr, "fault %lu %s %s\n", count, call, path);
  else if (p.trace)
    std::fprintf(stderr, "fault %lu %s %ld\n", count, call, handle);
  return count == p.nth ? p.what : kind::none;
}
