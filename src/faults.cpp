// The fault points' one engine, for every platform: it reads the plan once,
// traces each call and tells each whether it is to fail, and how. The
// platform layer supplies the environment and standard error (faults.h).

#include "faults.h"

#include <cstdlib>
#include <cstring>

namespace faults {

namespace {

// What each call does, as a trace names it, in call's order.
constexpr const char *callnames[] = {"open", "lookup", "describe", "identify",
                                     "read", "write",  "cut",      "close"};
static_assert(sizeof callnames / sizeof *callnames ==
                  static_cast<std::size_t>(call::close) + 1,
              "a name for every kind of call");

// The message for a wrong TRAKCUT_FAULTS, before its value and a quote.
constexpr char wrongplan[] =
    "trakcut: TRAKCUT_FAULTS is not trace or N:KIND: '";

// The plan that the value of TRAKCUT_FAULTS gives: trace set, or the call
// number and its kind; nth 0 for none. Any other text is wrong: a misspelt
// kind must not pass for a run without a fault.
struct plan {
  bool trace;
  unsigned long nth;
  kind suffered;
  bool wrong;
};

bool same(const char *a, const char *b) {
  while (*a != '\0' && *a == *b)
    ++a, ++b;
  return *a == *b;
}

plan parse(const char *text) {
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
    kind suffered;
  } kinds[] = {{"io", kind::io},
               {"access", kind::access},
               {"nospace", kind::nospace},
               {"absent", kind::absent},
               {"interrupted", kind::interrupted},
               {"short", kind::shortened},
               {"zero", kind::zero},
               {"device", kind::device}};
  static_assert(sizeof kinds / sizeof *kinds ==
                    static_cast<std::size_t>(kind::device),
                "a plan word for every kind but none");
  for (const auto &k : kinds)
    if (same(at, k.name))
      p = {false, n, k.suffered, false};
  return p;
}

// Only an open finds a device, only a transfer of bytes is cut short or
// interrupted, only a write moves nothing: a kind that does not fit the call
// is io.
kind fitted(kind k, call what) {
  const bool transfer = what == call::read || what == call::write;
  bool fits = true;
  switch (k) {
  case kind::none:
  case kind::io:
  case kind::access:
  case kind::nospace:
  case kind::absent:
    break;
  case kind::interrupted:
  case kind::shortened:
    fits = transfer;
    break;
  case kind::zero:
    fits = what == call::write;
    break;
  case kind::device:
    fits = what == call::open;
    break;
  }
  return fits ? k : kind::io;
}

void say(const char *text) { writeerror(text, std::strlen(text)); }

void saynumber(long n) {
  char text[24];
  std::size_t at = sizeof text;
  unsigned long magnitude =
      n < 0 ? 0 - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
  do
    text[--at] = static_cast<char>('0' + magnitude % 10);
  while ((magnitude /= 10) > 0);
  if (n < 0)
    text[--at] = '-';
  writeerror(text + at, sizeof text - at);
}

} // namespace

kind fault(call what, const char *name, const char *path, long handle) {
  static bool planread = false;
  static plan p;
  static unsigned long count = 0;
  if (!planread) {
    const char *text = environment("TRAKCUT_FAULTS");
    p = parse(text), planread = true;
    if (p.wrong) {
      say(wrongplan);
      say(text);
      say("'\n");
      std::exit(EXIT_FAILURE);
    }
  }
  ++count;
  if (p.trace) {
    say("fault ");
    saynumber(static_cast<long>(count));
    say(" ");
    say(callnames[static_cast<std::size_t>(what)]);
    say(" ");
    say(name);
    say(" ");
    if (path != nullptr)
      say(path);
    else
      saynumber(handle);
    say("\n");
  }
  return count == p.nth ? fitted(p.suffered, what) : kind::none;
}

} // namespace faults
