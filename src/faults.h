// Fault points, for tests. In a build configured with TRAKCUT_FAULTS=ON,
// every call a platform layer makes to the system first asks fault(), which
// reads the environment variable TRAKCUT_FAULTS once:
//
//   trace    before each call, the line "fault N CALL ARGUMENT" on standard
//            error: N counts from 1, ARGUMENT is the path or the handle
//   N:KIND   call N fails once as KIND: io, access, nospace, absent and
//            interrupted are not made and give the platform's own error;
//            short is made with half its byte count, rounded up; zero (a
//            write) returns having moved nothing
//
// In any other build fault() is a constant that the compiler drops.

#ifndef TRAKCUT_FAULTS_H
#define TRAKCUT_FAULTS_H

namespace faults {

enum class kind : unsigned char {
  none,
  io,
  access,
  nospace,
  absent,
  interrupted,
  halved,
  zero
};

// The kind a call is to suffer, fitted to it: only a transfer of bytes is cut
// short, only a write of bytes moves nothing, only a transfer that the
// platform can interrupt is interrupted. A kind that does not fit is io.
constexpr kind fitted(kind k, bool transfer, bool write, bool interruptible) {
  const bool fits = (k != kind::halved || transfer) &&
                    (k != kind::zero || (transfer && write)) &&
                    (k != kind::interrupted || (transfer && interruptible));
  return fits ? k : kind::io;
}

#ifdef TRAKCUT_FAULTS

// What call CALL, on path or else on handle, is to suffer.
kind fault(const char *call, const char *path, long handle);

// The plan that text, the value of TRAKCUT_FAULTS, gives: trace set, or the
// call number and its kind; nth 0 for none. Any other text is wrong: a
// misspelt kind must not pass for a run without a fault.
struct plan {
  bool trace;
  unsigned long nth;
  kind what;
  bool wrong;
};

// The message for a wrong TRAKCUT_FAULTS, before its value and a quote.
constexpr char wrongplan[] =
    "trakcut: TRAKCUT_FAULTS is not trace or N:KIND: '";

inline bool same(const char *a, const char *b) {
  while (*a != '\0' && *a == *b)
    ++a, ++b;
  return *a == *b;
}

inline plan parse(const char *text) {
  plan p = {false, 0, kind::none, false};
  if (text == nullptr || *text == '\0')
    return p;
  if (same(text, "trace")) {
    p.trace = true;
    return p;
  }
  unsigned long n = 0;
  const char *at = text;
  while (*at >= '0' && *at <= '9')
    n = n * 10 + static_cast<unsigned long>(*at++ - '0');
  p.wrong = true;
  if (at == text || n == 0 || *at++ != ':')
    return p;
  static const struct {
    const char *name;
    kind what;
  } kinds[] = {{"io", kind::io},
               {"access", kind::access},
               {"nospace", kind::nospace},
               {"absent", kind::absent},
               {"interrupted", kind::interrupted},
               {"short", kind::halved},
               {"zero", kind::zero}};
  for (const auto &k : kinds)
    if (same(at, k.name))
      p = {false, n, k.what, false};
  return p;
}

#else

constexpr kind fault(const char *, const char *, long) { return kind::none; }

#endif

} // namespace faults

#endif
